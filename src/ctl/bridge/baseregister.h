#pragma once

#include "decodedregister.h"

// A local space's base register (LASxBA) or the expansion ROM's (EROMBA):
// whether the space decodes and the local address it starts at.
struct SpaceBase
{
    bool enabled = false;
    uint32_t localBase = 0;
};

SpaceBase readBase(uint32_t value, bool io);
DecodedRegister decodeBase(const std::string &name, uint32_t offset, uint32_t value, bool io);
