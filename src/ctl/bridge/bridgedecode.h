#pragma once

#include "baseregister.h"
#include "busdescriptor.h"
#include "decodedregister.h"
#include "rangeregister.h"

#include <string>
#include <vector>

// Every local register decoded, in address order.
std::vector<DecodedRegister> decodeBridge(const BridgeRegisters &registers);

// A local space as its three registers set it up together.
struct LocalSpace
{
    int space = 0;
    SpaceRange range;
    SpaceBase base;
    BusCycles cycles;
};

LocalSpace localSpace(const BridgeRegisters &registers, int space);

// "local space 1 (region 3): enabled, memory, 256 bytes, local base
// 00000000, 16-bit bus, little-endian, no prefetch"
std::string localSpaceLine(const LocalSpace &space);
