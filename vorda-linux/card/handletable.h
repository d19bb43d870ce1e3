#pragma once

#include "card.h"

#include <cstdint>
#include <map>
#include <memory>

// The process's open cards by handle. Handles are never 0 and never stand
// for two open cards at once.
class HandleTable
{
public:
    int32_t insert(std::unique_ptr<Card> card);
    // nullptr for 0, unknown and closed handles.
    Card *find(int32_t handle) const;
    void erase(int32_t handle);

private:
    std::map<int32_t, std::unique_ptr<Card>> m_cards;
    int32_t m_lastHandle = 0;
};
