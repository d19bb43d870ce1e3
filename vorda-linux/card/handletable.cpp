#include "handletable.h"

#include <cstdint>

int32_t HandleTable::insert(std::unique_ptr<Card> card)
{
    do
        m_lastHandle = m_lastHandle == INT32_MAX ? 1 : m_lastHandle + 1;
    while (m_cards.contains(m_lastHandle));
    m_cards.emplace(m_lastHandle, std::move(card));
    return m_lastHandle;
}

Card *HandleTable::find(int32_t handle) const
{
    const auto place = m_cards.find(handle);
    return place == m_cards.end() ? nullptr : place->second.get();
}

void HandleTable::erase(int32_t handle)
{
    m_cards.erase(handle);
}
