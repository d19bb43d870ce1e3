#pragma once

#include "cardapi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A counted card as PLX9052_DescribeCard tells it (plx9052.h): what sets
// one physical card apart from the next. Fields the library left out are
// empty.
struct CardDescription
{
    struct Region
    {
        std::string kind; // "memory" or "io"
        uint64_t size = 0; // bytes
    };

    std::string address;
    std::string slot;
    std::string subsystem;
    std::string revision;
    std::string method;
    std::optional<std::string> driver; // empty: none is bound
    std::string decoding;
    std::map<int, Region> regions;

    // Lines that are not "name=value", unknown names and region fields that
    // do not read are skipped.
    static CardDescription parse(std::string_view text);

    std::optional<Region> region(int number) const;
    // Nothing when the library did not say; else whether the card answers
    // the region's kind of access now.
    std::optional<bool> decodes(int number) const;
};

// One line for a person: "0000:03:00.0, slot 3, subsystem 10b5:2905,
// revision 02, resource files, region 3 memory 256 bytes, decoding on,
// driver uio_pci_generic"; what the library did not tell is left out.
std::string describeLine(const CardDescription &card, int region);

// "card 0: " and the card's line, or what stands for it when the library
// describes no card: the form in which tarnwellctl lists the cards and the
// window's status line names the opened ones.
std::string cardListLine(int card, const CardDescription &described, int region);

// Counted card cardIndex of these IDs as the library describes it; empty
// when it describes none.
CardDescription describeCard(CardApi &cards, int32_t cardIndex, int32_t vendorId = kPlxVendorId,
    int32_t deviceId = kPlx9052DeviceId);
