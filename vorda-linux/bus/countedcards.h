#pragma once

#include "slotlisting.h"
#include "sysfsbus.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The cards that the latest count for a pair of IDs in a folder saw, so that
// Open numbers the cards from the list that the caller's count came from: a
// card that appears in between shifts nothing, and an index at or beyond the
// count opens nothing. The slots beside the folder are listed once after each
// count, at the first description that needs them, and named for every card
// of that count.
class CountedCards
{
public:
    // At most this many: the most that the count, a signed 16-bit number, tells.
    static constexpr std::size_t kMostCards = INT16_MAX;

    // Lists the devices now and keeps the list.
    const std::vector<PciDeviceEntry> &count(
        const SysfsBus &bus, int32_t vendorId, int32_t deviceId);
    // The list that the latest count saw, or the devices now when none was taken.
    std::vector<PciDeviceEntry> list(const SysfsBus &bus, int32_t vendorId, int32_t deviceId) const;
    // The slots (/sys/bus/pci/slots beside the devices folder) as listed once
    // since the latest count in that folder, or now when none was taken.
    SlotListing slots(const SysfsBus &bus);

private:
    using Ids = std::tuple<std::string, int32_t, int32_t>; // the folder and the IDs

    static std::vector<PciDeviceEntry> listNow(
        const SysfsBus &bus, int32_t vendorId, int32_t deviceId);

    std::map<Ids, std::vector<PciDeviceEntry>> m_lists;
    // For each folder counted in, the slots once listed since its latest count.
    std::map<std::string, std::optional<SlotListing>> m_slots;
};
