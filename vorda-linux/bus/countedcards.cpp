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
    m_slots[bus.folder().native()].reset();
    return kept;
}

std::vector<PciDeviceEntry> CountedCards::list(
    const SysfsBus &bus, int32_t vendorId, int32_t deviceId) const
{
    const auto kept = m_lists.find({bus.folder().native(), vendorId, deviceId});
    return kept == m_lists.end() ? listNow(bus, vendorId, deviceId) : kept->second;
}

SlotListing CountedCards::slots(const SysfsBus &bus)
{
    // The slots folder beside the devices folder: /sys/bus/pci/slots.
    const std::filesystem::path slotsFolder = bus.folder().parent_path() / "slots";
    const auto counted = m_slots.find(bus.folder().native());
    if (counted == m_slots.end())
        return SlotListing::listNow(slotsFolder);
    if (!counted->second)
        counted->second = SlotListing::listNow(slotsFolder);
    return *counted->second;
}
