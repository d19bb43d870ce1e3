#include "requests.h"

#include "bytes.h"
#include "wire.h"

#include <algorithm>
#include <bit>

namespace cardserver {

std::optional<VersionRequest> parseVersion(std::span<const std::byte> body)
{
    ByteReader reader(body);
    VersionRequest request;
    request.major = reader.u16();
    request.minor = reader.u16();
    if (!reader.ok())
        return std::nullopt;
    // The capabilities, when sent, are a NUL-terminated string filling the rest.
    const auto rest = reader.rest();
    if (!rest.empty()) {
        if (rest.back() != std::byte(0))
            return std::nullopt;
        const auto text = rest.first(rest.size() - 1);
        if (std::find(text.begin(), text.end(), std::byte(0)) != text.end())
            return std::nullopt;
        request.capabilities = {reinterpret_cast<const char *>(text.data()), text.size()};
    }
    return request;
}

// ARGSZ counts the fields from argsz on: at least the FIELDS bytes of the structure.
static std::optional<InfoRequest> parseInfo(
    std::span<const std::byte> body, uint32_t fields, bool indexed)
{
    ByteReader reader(body);
    InfoRequest request;
    request.argsz = reader.u32();
    reader.u32(); // flags, which the client sends as 0
    if (indexed)
        request.index = reader.u32();
    if (!reader.ok() || body.size() < fields || request.argsz < fields)
        return std::nullopt;
    return request;
}

std::optional<InfoRequest> parseDeviceInfo(std::span<const std::byte> body)
{
    return parseInfo(body, 16, false);
}

std::optional<InfoRequest> parseRegionInfo(std::span<const std::byte> body)
{
    return parseInfo(body, 32, true);
}

std::optional<InfoRequest> parseIrqInfo(std::span<const std::byte> body)
{
    return parseInfo(body, 16, true);
}

std::optional<IrqSetRequest> parseIrqSet(std::span<const std::byte> body)
{
    ByteReader reader(body);
    const uint32_t argsz = reader.u32();
    IrqSetRequest request;
    request.flags = reader.u32();
    request.index = reader.u32();
    request.start = reader.u32();
    request.count = reader.u32();
    if (!reader.ok() || argsz < 20)
        return std::nullopt;
    // Exactly one kind of data and one action.
    const uint32_t data = request.flags & wire::irqDataMask;
    const uint32_t action = request.flags & wire::irqActionMaskAll;
    if (std::popcount(data) != 1 || std::popcount(action) != 1
        || (request.flags & ~(wire::irqDataMask | wire::irqActionMaskAll)) != 0)
        return std::nullopt;
    if (data == wire::irqDataBool) {
        if (reader.remaining() < request.count)
            return std::nullopt;
        request.data = reader.rest().first(request.count);
    }
    return request;
}

static std::optional<RegionAccess> parseAccess(std::span<const std::byte> body, bool write)
{
    ByteReader reader(body);
    RegionAccess access;
    access.offset = reader.u64();
    access.region = reader.u32();
    access.count = reader.u32();
    if (!reader.ok() || access.count == 0 || access.count > wire::maxTransfer)
        return std::nullopt;
    if (write) {
        if (reader.remaining() != access.count)
            return std::nullopt;
        access.data = reader.rest();
    } else if (reader.remaining() != 0) {
        return std::nullopt;
    }
    return access;
}

std::optional<RegionAccess> parseRegionRead(std::span<const std::byte> body)
{
    return parseAccess(body, false);
}

std::optional<RegionAccess> parseRegionWrite(std::span<const std::byte> body)
{
    return parseAccess(body, true);
}

bool isDmaMap(std::span<const std::byte> body)
{
    return body.size() >= 32; // argsz, flags, offset, address, size
}

bool isDmaUnmap(std::span<const std::byte> body)
{
    return body.size() >= 24; // argsz, flags, address, size
}

} // namespace cardserver
