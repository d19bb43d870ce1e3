#pragma once

#include <array>
#include <cstdint>

// The cards opened at start, kept for the whole run. Slot i holds card i's
// handle; 0 marks a slot with no open card.
struct CardTable
{
    static constexpr int kSlots = 5;

    int16_t CardCount = 0;
    std::array<int32_t, kSlots> CardHandle {};
};
