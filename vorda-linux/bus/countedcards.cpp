#include "countedcards.h"

std::vector<PciDeviceEntry> CountedCards::listNow(
    const SysfsBus &bus, int32_t vendorId, int32_t deviceId)
{
    std::vector<PciDeviceEntry> devices = bus.devices(vendorId, deviceId);
    if (devices.size() > kMostCards)
        devices.resize(kMostCards);
    return devices;
}

const std::vector<PciDeviceEntry> &CountedCards::count(
    const SysfsBus &bus, int32_t vendorId, int32_t deviceId)
{
    std::vector<PciDeviceEntry> &kept = m_lists[{bus.folder().native(), vendorId, deviceId}];
    kept = listNow(bus, vendorId, deviceId);
    return kept;
}

std::vector<PciDeviceEntry> CountedCards::list(
    const SysfsBus &bus, int32_t vendorId, int32_t deviceId) const
{
    const auto kept = m_lists.find({bus.folder().native(), vendorId, deviceId});
    return kept == m_lists.end() ? listNow(bus, vendorId, deviceId) : kept->second;
}
