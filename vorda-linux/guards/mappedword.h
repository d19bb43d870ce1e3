#pragma once

#include <cstdint>

// One load or store of 1, 2 or 4 bytes through a mapping of a BAR, whatever
// the address's alignment: the card must see a single access of that width,
// never a run of byte accesses. GCC and Clang emit one move of the width for
// it on x86, and the types' alignment of 1 keeps odd addresses defined.
typedef volatile uint16_t UnalignedWord __attribute__((aligned(1)));
typedef volatile uint32_t UnalignedLong __attribute__((aligned(1)));

inline uint32_t loadSized(unsigned char *address, int width)
{
    if (width == 1)
        return *reinterpret_cast<volatile uint8_t *>(address);
    if (width == 2)
        return *reinterpret_cast<UnalignedWord *>(address);
    return *reinterpret_cast<UnalignedLong *>(address);
}

inline void storeSized(unsigned char *address, int width, uint32_t value)
{
    if (width == 1)
        *reinterpret_cast<volatile uint8_t *>(address) = static_cast<uint8_t>(value);
    else if (width == 2)
        *reinterpret_cast<UnalignedWord *>(address) = static_cast<uint16_t>(value);
    else
        *reinterpret_cast<UnalignedLong *>(address) = value;
}
