#pragma once

#include "decodedregister.h"

// A local space's bus region descriptor (LASxBRD, EROMBRD): the local bus
// cycles the bridge runs for it.
struct BusCycles
{
    int widthBits = 0; // 8, 16 or 32; 0 for the reserved setting
    bool bigEndian = false;
    int prefetchLongwords = 0; // 0: none
    bool burst = false;
    bool ready = false; // READY# ends cycles
};

BusCycles readBusCycles(uint32_t value);
DecodedRegister decodeBusDescriptor(const std::string &name, uint32_t offset, uint32_t value);
