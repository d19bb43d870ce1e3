#pragma once

#include <cstdint>

// What every card library of ours answers for a 16-bit access, whatever
// reaches its cards: the word at a byte offset is inside a region of length
// bytes when both its bytes are, and a read that reaches nothing gives FFFF,
// as a PCI read of nothing does.
inline constexpr uint16_t kNothingRead = 0xFFFF;

constexpr bool wordFits(int64_t offset, uint64_t length)
{
    return offset >= 0 && static_cast<uint64_t>(offset) + sizeof(uint16_t) <= length;
}
