#pragma once

#include "decodedregister.h"

// A chip select's base register (CSxBASE): base and range in one word, the
// lowest set bit above the enable giving the range.
struct ChipSelect
{
    bool enabled = false;
    uint32_t base = 0;
    uint64_t size = 0; // 0: no range bit set
};

ChipSelect readChipSelect(uint32_t value);
DecodedRegister decodeChipSelect(const std::string &name, uint32_t offset, uint32_t value);
