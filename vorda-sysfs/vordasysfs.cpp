// The exported face of the card library for real cards, reached through
// the kernel's sysfs PCI folder.
#include "accessmethod.h"
#include "card.h"
#include "handletable.h"
#include "plx9052.h"
#include "report.h"
#include "sysfsbus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// VORDA_SYSFS_ROOT names a folder laid out like /sys/bus/pci/devices, so
// that the program can run on a captured or built tree of devices.
SysfsBus deviceBus()
{
    const char *root = std::getenv("VORDA_SYSFS_ROOT");
    return SysfsBus(root && *root ? root : "/sys/bus/pci/devices");
}

HandleTable &openCards()
{
    static HandleTable table;
    return table;
}

std::string idText(int32_t vendorId, int32_t deviceId)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(vendorId),
        static_cast<unsigned>(deviceId));
    return text;
}

} // namespace

extern "C" {

int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId)
{
    const std::size_t count = deviceBus().devices(vendorId, deviceId).size();
    return static_cast<int16_t>(std::min<std::size_t>(count, INT16_MAX));
}

int16_t PLX9052_Open(
    int32_t *handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t)
{
    if (!handleSlot)
        return 0;
    const SysfsBus bus = deviceBus();
    const std::vector<PciDeviceEntry> devices = bus.devices(vendorId, deviceId);
    if (cardIndex < 0 || static_cast<std::size_t>(cardIndex) >= devices.size()) {
        report({},
            "no card " + std::to_string(cardIndex) + " with IDs " + idText(vendorId, deviceId)
                + " in " + bus.folder().native() + " (" + std::to_string(devices.size())
                + " found)");
        return 0;
    }
    std::unique_ptr<Card> card
        = openCard(devices[static_cast<std::size_t>(cardIndex)].folder, "/dev/vfio");
    if (!card)
        return 0;
    *handleSlot = openCards().insert(std::move(card));
    return 1;
}

int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset)
{
    Card *card = openCards().find(handle);
    return static_cast<int16_t>(card ? card->readWord(region, offset) : 0xFFFF);
}

void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value)
{
    if (Card *card = openCards().find(handle))
        card->writeWord(region, offset, static_cast<uint16_t>(value & 0xFFFF));
}

void PLX9052_Close(int32_t handle)
{
    openCards().erase(handle);
}

} // extern "C"
