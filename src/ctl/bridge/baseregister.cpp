#include "baseregister.h"

using namespace plx9052;

SpaceBase readBase(uint32_t value, bool io)
{
    return {
        (value & base::kEnable) != 0, value & (io ? base::kIoRemapMask : base::kMemoryRemapMask)};
}

DecodedRegister decodeBase(const std::string &name, uint32_t offset, uint32_t value, bool io)
{
    const SpaceBase base = readBase(value, io);
    return {name, offset, value,
        {{"enable", base.enabled ? 1u : 0u, base.enabled ? "enabled" : "disabled"},
            {"remap", base.localBase, "local base " + hex32(base.localBase)}}};
}
