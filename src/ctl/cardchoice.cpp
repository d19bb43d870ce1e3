#include "cardchoice.h"

#include "numbers.h"
#include "shown.h"

namespace {

std::string counted(std::size_t count, const std::string &ids)
{
    return std::to_string(count) + (count == 1 ? " card " : " cards ") + ids + " counted";
}

std::string addressList(const std::vector<CardPlace> &places, const std::vector<int> &cards)
{
    std::string list;
    for (int card : cards)
        list += (list.empty() ? "" : ", ") + shown(places[card].address);
    return list;
}

} // namespace

ChosenCards chooseCards(
    const CardChoice &choice, const std::vector<CardPlace> &places, const std::string &ids)
{
    if (places.empty())
        return {{}, "no card " + ids + " is counted by the card library", 1};
    if (choice.number) {
        if (*choice.number >= places.size())
            return {{},
                "card " + hexText(*choice.number) + " is not there: 0 to "
                    + hexText(places.size() - 1) + " (" + counted(places.size(), ids) + ")",
                1};
        return {{static_cast<int>(*choice.number)}, {}, 0};
    }

    const std::string asked = choice.address ? "-s " + quotedArgument(choice.addressText)
        : choice.slot                        ? "--slot " + quotedArgument(*choice.slot)
                                             : std::string();
    std::vector<int> cards;
    bool described = false;
    for (std::size_t card = 0; card < places.size(); ++card) {
        const CardPlace &place = places[card];
        described = described || !place.address.empty();
        if (choice.address && !choice.address->matches(place.address))
            continue;
        if (choice.slot && place.slot != *choice.slot)
            continue;
        cards.push_back(static_cast<int>(card));
    }
    if (!asked.empty() && !described)
        return {{},
            asked + ": the card library describes no card, so cards go by number: 0 to "
                + hexText(places.size() - 1),
            2};
    if (cards.empty()) {
        std::vector<int> every;
        for (std::size_t card = 0; card < places.size(); ++card)
            every.push_back(static_cast<int>(card));
        return {{},
            asked + ": no such card among the " + counted(places.size(), ids) + " ("
                + addressList(places, every) + ")",
            1};
    }
    if (cards.size() > 1 && !choice.all)
        return {{},
            asked + " names " + std::to_string(cards.size()) + " cards ("
                + addressList(places, cards) + "): name one, or give --all where it applies",
            2};
    return {cards, {}, 0};
}
