#pragma once

#include "cardapi.h"
#include "carddescription.h"

#include <cstdint>
#include <map>

// The counted cards of one command, each described at most once: in the real
// library a description is a walk over the card's sysfs files and a read of
// its command register, which a card named by address would otherwise cost
// again when the command opens it. Valid for the count it was made after.
class DescribedCards
{
public:
    DescribedCards(CardApi &cards, int32_t vendorId, int32_t deviceId);

    const CardDescription &of(int32_t cardIndex);

private:
    CardApi &m_cards;
    int32_t m_vendorId;
    int32_t m_deviceId;
    std::map<int32_t, CardDescription> m_described;
};
