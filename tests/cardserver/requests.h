// The bodies of the requests the server takes, each parsed from a message's bytes after the
// header. A parser gives nothing when the body is too short or its fields disagree with its
// length; the server answers that with EINVAL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cardserver {

struct VersionRequest
{
    uint16_t major = 0;
    uint16_t minor = 0;
    std::string_view capabilities; // JSON, without its terminating NUL
};
std::optional<VersionRequest> parseVersion(std::span<const std::byte> body);

// DEVICE_GET_INFO, GET_REGION_INFO and GET_IRQ_INFO: the size the client has room for and, but
// for the first, the index asked about.
struct InfoRequest
{
    uint32_t argsz = 0;
    uint32_t index = 0;
};
std::optional<InfoRequest> parseDeviceInfo(std::span<const std::byte> body);
std::optional<InfoRequest> parseRegionInfo(std::span<const std::byte> body);
std::optional<InfoRequest> parseIrqInfo(std::span<const std::byte> body);

struct IrqSetRequest
{
    uint32_t flags = 0;
    uint32_t index = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    std::span<const std::byte> data; // one byte per interrupt for boolean data, else empty
};
std::optional<IrqSetRequest> parseIrqSet(std::span<const std::byte> body);

struct RegionAccess
{
    uint64_t offset = 0;
    uint32_t region = 0;
    uint32_t count = 0;
    std::span<const std::byte> data; // a write's bytes, COUNT of them
};
std::optional<RegionAccess> parseRegionRead(std::span<const std::byte> body);
std::optional<RegionAccess> parseRegionWrite(std::span<const std::byte> body);

// DMA_MAP and DMA_UNMAP are only checked for their length: the card does no DMA.
bool isDmaMap(std::span<const std::byte> body);
bool isDmaUnmap(std::span<const std::byte> body);

} // namespace cardserver
