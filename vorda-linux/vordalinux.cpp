// The exported face of the card library for real cards on Linux, found on
// the kernel's sysfs PCI bus and reached by the methods of methodtable.h.
#include "callguard.h"
#include "card.h"
#include "countedcards.h"
#include "devicedescription.h"
#include "devicefolder.h"
#include "handletable.h"
#include "methodtable.h"
#include "plx9052.h"
#include "report.h"
#include "sysfsbus.h"
#include "wordrule.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace {

using vorda::guarded;

SysfsBus deviceBus()
{
    return SysfsBus(deviceFolder());
}

HandleTable &openCards()
{
    static HandleTable table;
    return table;
}

CountedCards &countedCards()
{
    static CountedCards cards;
    return cards;
}

std::string idText(int32_t vendorId, int32_t deviceId)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(vendorId),
        static_cast<unsigned>(deviceId));
    return text;
}

// A failed access with a handle that names no open card.
struct StrayAccess
{
    int32_t handle = 0;
    std::string reason;
};

std::optional<StrayAccess> &strayAccess()
{
    static std::optional<StrayAccess> access;
    return access;
}

Card *cardFor(int32_t handle)
{
    Card *card = openCards().find(handle);
    if (!card)
        strayAccess()
            = StrayAccess {handle, "no card is open with handle " + std::to_string(handle)};
    return card;
}

// What PLX9052_TakeError last handed out.
std::string &takenError()
{
    static std::string text;
    return text;
}

// What PLX9052_DescribeCard last handed out.
std::string &description()
{
    static std::string text;
    return text;
}

} // namespace

extern "C" {

int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId)
{
    return guarded<int16_t>(0, [&] {
        return static_cast<int16_t>(countedCards().count(deviceBus(), vendorId, deviceId).size());
    });
}

int16_t PLX9052_Open(
    int32_t *handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t)
{
    return guarded<int16_t>(0, [&]() -> int16_t {
        if (!handleSlot)
            return 0;
        const SysfsBus bus = deviceBus();
        const std::vector<PciDeviceEntry> devices = countedCards().list(bus, vendorId, deviceId);
        if (cardIndex < 0 || static_cast<std::size_t>(cardIndex) >= devices.size()) {
            report({},
                "no card " + std::to_string(cardIndex) + " with IDs " + idText(vendorId, deviceId)
                    + " in " + bus.folder().native() + " (" + std::to_string(devices.size())
                    + " found)");
            return 0;
        }
        std::unique_ptr<Card> card = openCard(devices[static_cast<std::size_t>(cardIndex)].folder);
        if (!card)
            return 0;
        *handleSlot = openCards().insert(std::move(card));
        return 1;
    });
}

int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset)
{
    return guarded<int16_t>(-1, [&] {
        Card *card = cardFor(handle);
        return static_cast<int16_t>(card ? card->readWord(region, offset) : kNothingRead);
    });
}

void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value)
{
    guarded(0, [&] {
        if (Card *card = cardFor(handle))
            card->writeWord(region, offset, static_cast<uint16_t>(value & 0xFFFF));
        return 0;
    });
}

void PLX9052_Close(int32_t handle)
{
    guarded(0, [&] {
        openCards().erase(handle);
        return 0;
    });
}

const char *PLX9052_TakeError(int32_t handle)
{
    return guarded<const char *>(nullptr, [&]() -> const char * {
        std::optional<std::string> reason;
        if (Card *card = openCards().find(handle))
            reason = card->takeError();
        else if (strayAccess() && strayAccess()->handle == handle)
            reason = std::move(std::exchange(strayAccess(), std::nullopt)->reason);
        if (!reason)
            return nullptr;
        takenError() = std::move(*reason);
        return takenError().c_str();
    });
}

const char *PLX9052_DescribeCard(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    return guarded<const char *>(nullptr, [&]() -> const char * {
        const SysfsBus bus = deviceBus();
        const std::vector<PciDeviceEntry> devices = countedCards().list(bus, vendorId, deviceId);
        if (cardIndex < 0 || static_cast<std::size_t>(cardIndex) >= devices.size())
            return nullptr;
        description() = describeDevice(devices[static_cast<std::size_t>(cardIndex)].folder,
            countedCards().slots(bus), accessMethods());
        return description().c_str();
    });
}

int16_t PLX9052_ReadRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value)
{
    return guarded<int16_t>(0, [&]() -> int16_t {
        Card *card = cardFor(handle);
        return card && value && card->read(region, offset, width, *value) ? 1 : 0;
    });
}

int16_t PLX9052_WriteRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value)
{
    return guarded<int16_t>(0, [&]() -> int16_t {
        Card *card = cardFor(handle);
        return card && card->write(region, offset, width, value) ? 1 : 0;
    });
}

int16_t PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs)
{
    return guarded<int16_t>(-1, [&]() -> int16_t {
        Card *card = cardFor(handle);
        return static_cast<int16_t>(card ? card->waitInterrupt(timeoutMs) : -1);
    });
}

} // extern "C"
