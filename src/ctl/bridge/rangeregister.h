#pragma once

#include "decodedregister.h"

// A local space's range register (LASxRR) or the expansion ROM's (EROMRR):
// which PCI addresses the space answers, so its kind and size.
struct SpaceRange
{
    bool used = false; // a range of 0 leaves the space out
    bool io = false;
    bool prefetchable = false;
    uint32_t location = 0; // memory: 0 anywhere in 32 bits, 1 below 1 MiB
    uint64_t size = 0; // bytes
    bool contiguous = true; // the mask's bits are one run down from bit 27
};

SpaceRange readRange(uint32_t value, bool rom);
DecodedRegister decodeRange(const std::string &name, uint32_t offset, uint32_t value, bool rom);

// "256 bytes", "4 KiB", "1 MiB".
std::string sizeText(uint64_t bytes);
