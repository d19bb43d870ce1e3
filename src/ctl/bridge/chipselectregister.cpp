#include "chipselectregister.h"

#include "rangeregister.h"

using namespace plx9052;

ChipSelect readChipSelect(uint32_t value)
{
    ChipSelect select;
    select.enabled = (value & chipselect::kEnable) != 0;
    const uint32_t address = value & chipselect::kAddressMask;
    const uint32_t lowest = address & (0u - address);
    select.size = uint64_t {lowest} * 2;
    select.base = address & ~lowest;
    return select;
}

DecodedRegister decodeChipSelect(const std::string &name, uint32_t offset, uint32_t value)
{
    const ChipSelect select = readChipSelect(value);
    return {name, offset, value,
        {{"enable", select.enabled ? 1u : 0u, select.enabled ? "enabled" : "disabled"},
            {"base", select.base,
                select.size == 0 ? std::string("no range")
                                 : "base " + hex32(select.base) + ", " + sizeText(select.size)}}};
}
