#pragma once

#include "cardaddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the command line names the card or cards to work on: by the number the
// library counted it under, by its PCI address (-s), by the kernel's name of
// its slot (--slot), or every counted card (--all, which -s and --slot then
// narrow).
struct CardChoice
{
    std::optional<uint32_t> number;
    std::optional<AddressPattern> address;
    std::string addressText; // as given, for messages
    std::optional<std::string> slot;
    bool all = false;
};

// Where a counted card sits, as the library describes it; both empty for a
// library that describes no card.
struct CardPlace
{
    std::string address;
    std::string slot;
};

struct ChosenCards
{
    std::vector<int> cards; // counted indexes, lowest first
    std::string error;
    int status = 0; // with an error: 2 for a choice that cannot work, 1 for a card not there
};

// The counted cards the choice names, one place per counted card. ids is
// "10B5:9050", for the messages.
ChosenCards chooseCards(
    const CardChoice &choice, const std::vector<CardPlace> &places, const std::string &ids);
