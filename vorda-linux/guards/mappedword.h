#pragma once

#include <cstdint>

// One 16-bit load or store through a mapping of a BAR, whatever the
// address's alignment: the card must see a single word access, never two
// byte accesses. GCC and Clang emit one 16-bit move for it on x86, and the
// type's alignment of 1 keeps odd addresses defined.
typedef volatile uint16_t UnalignedWord __attribute__((aligned(1)));

inline uint16_t loadWord(unsigned char *address)
{
    return *reinterpret_cast<UnalignedWord *>(address);
}

inline void storeWord(unsigned char *address, uint16_t value)
{
    *reinterpret_cast<UnalignedWord *>(address) = value;
}
