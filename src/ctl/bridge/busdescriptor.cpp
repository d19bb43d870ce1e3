#include "busdescriptor.h"

using namespace plx9052;

namespace {

uint32_t field(uint32_t value, uint32_t mask, int shift)
{
    return (value & mask) >> shift;
}

RegisterField flag(const char *name, uint32_t value, uint32_t bit, const char *on, const char *off)
{
    const bool set = (value & bit) != 0;
    return {name, set ? 1u : 0u, set ? on : off};
}

RegisterField count(const char *name, uint32_t bits, const char *what)
{
    return {name, bits, std::string(what) + " " + std::to_string(bits)};
}

} // namespace

BusCycles readBusCycles(uint32_t value)
{
    BusCycles cycles;
    const uint32_t width = field(value, descriptor::kBusWidthMask, descriptor::kBusWidthShift);
    cycles.widthBits = width == 0 ? 8 : width == 1 ? 16 : width == 2 ? 32 : 0;
    cycles.bigEndian = (value & descriptor::kBigEndian) != 0;
    const uint32_t prefetch
        = field(value, descriptor::kPrefetchCountMask, descriptor::kPrefetchCountShift);
    cycles.prefetchLongwords = prefetch == 0 ? 0 : 2 << prefetch;
    cycles.burst = (value & descriptor::kBurst) != 0;
    cycles.ready = (value & descriptor::kReadyEnable) != 0;
    return cycles;
}

DecodedRegister decodeBusDescriptor(const std::string &name, uint32_t offset, uint32_t value)
{
    using namespace descriptor;
    const BusCycles cycles = readBusCycles(value);
    DecodedRegister decoded {name, offset, value, {}};
    auto &fields = decoded.fields;
    fields.push_back(flag("burst", value, kBurst, "burst", "no burst"));
    fields.push_back(flag("ready", value, kReadyEnable, "READY# input on", "READY# input off"));
    fields.push_back(flag("bterm", value, kBtermEnable, "BTERM# input on", "BTERM# input off"));
    const uint32_t prefetch = field(value, kPrefetchCountMask, kPrefetchCountShift);
    fields.push_back({"prefetch", prefetch,
        prefetch == 0 ? std::string("no prefetch")
                      : "prefetch " + std::to_string(cycles.prefetchLongwords) + " longwords"});
    fields.push_back(flag("prefetch_count_enable", value, kPrefetchCountEnable, "prefetch count on",
        "prefetch count off"));
    fields.push_back(count("nrad", field(value, kNradMask, kNradShift), "NRAD"));
    fields.push_back(count("nrdd", field(value, kNrddMask, kNrddShift), "NRDD"));
    fields.push_back(count("nxda", field(value, kNxdaMask, kNxdaShift), "NXDA"));
    fields.push_back(count("nwad", field(value, kNwadMask, kNwadShift), "NWAD"));
    fields.push_back(count("nwdd", field(value, kNwddMask, kNwddShift), "NWDD"));
    const uint32_t width = field(value, kBusWidthMask, kBusWidthShift);
    fields.push_back({"width", width,
        cycles.widthBits == 0 ? std::string("bus width 3 (reserved)")
                              : std::to_string(cycles.widthBits) + "-bit bus"});
    fields.push_back(flag("big_endian", value, kBigEndian, "big-endian", "little-endian"));
    // The lanes matter only to a big-endian space.
    RegisterField lanes
        = flag("byte_lane", value, kBigEndianByteLane, "upper byte lanes", "lower byte lanes");
    if (!cycles.bigEndian)
        lanes.meaning.clear();
    fields.push_back(lanes);
    fields.push_back(count("read_strobe_delay",
        field(value, kReadStrobeDelayMask, kReadStrobeDelayShift), "read strobe delay"));
    fields.push_back(count("write_strobe_delay",
        field(value, kWriteStrobeDelayMask, kWriteStrobeDelayShift), "write strobe delay"));
    fields.push_back(
        count("write_hold", field(value, kWriteHoldMask, kWriteHoldShift), "write hold"));
    return decoded;
}
