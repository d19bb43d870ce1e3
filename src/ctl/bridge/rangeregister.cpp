#include "rangeregister.h"

using namespace plx9052;

SpaceRange readRange(uint32_t value, bool rom)
{
    SpaceRange range;
    range.io = !rom && (value & range::kIo) != 0;
    const uint32_t maskBits = rom ? range::kRomMask
        : range.io                ? range::kIoMask
                                  : range::kMemoryMask;
    const uint32_t granule = maskBits & (0u - maskBits); // the mask's lowest bit
    const uint32_t mask = value & maskBits;
    range.used = mask != 0;
    range.size = uint64_t {~mask & maskBits} + granule;
    range.contiguous = (range.size & (range.size - 1)) == 0;
    if (!rom && !range.io) {
        range.prefetchable = (value & range::kPrefetchable) != 0;
        range.location = (value & range::kMemoryLocationMask) >> 1;
    }
    return range;
}

std::string sizeText(uint64_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

DecodedRegister decodeRange(const std::string &name, uint32_t offset, uint32_t value, bool rom)
{
    const SpaceRange range = readRange(value, rom);
    DecodedRegister decoded {name, offset, value, {}};
    if (!rom)
        decoded.fields.push_back(
            {"io", range.io ? 1u : 0u, range.io ? "I/O space" : "memory space"});
    const uint32_t maskBits = rom ? range::kRomMask
        : range.io                ? range::kIoMask
                                  : range::kMemoryMask;
    std::string size = !range.used ? "not used (range 0)"
        : range.contiguous         ? sizeText(range.size)
                                   : std::string("mask not one run of bits");
    decoded.fields.push_back({"mask", value & maskBits, size});
    if (!rom && !range.io) {
        const char *const locations[] = {
            "anywhere in 32 bits", "below 1 MiB", "location 2 (reserved)", "location 3 (reserved)"};
        decoded.fields.push_back({"location", range.location, locations[range.location & 3]});
        decoded.fields.push_back({"prefetchable", range.prefetchable ? 1u : 0u,
            range.prefetchable ? "prefetchable" : "not prefetchable"});
    }
    return decoded;
}
