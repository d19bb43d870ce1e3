#include "describedcards.h"

DescribedCards::DescribedCards(CardApi &cards, int32_t vendorId, int32_t deviceId)
    : m_cards(cards)
    , m_vendorId(vendorId)
    , m_deviceId(deviceId)
{ }

const CardDescription &DescribedCards::of(int32_t cardIndex)
{
    auto place = m_described.find(cardIndex);
    if (place == m_described.end())
        place = m_described
                    .emplace(cardIndex, describeCard(m_cards, cardIndex, m_vendorId, m_deviceId))
                    .first;
    return place->second;
}
