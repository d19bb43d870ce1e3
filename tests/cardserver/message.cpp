#include "message.h"

#include "bytes.h"
#include "wire.h"

namespace cardserver {

std::optional<Header> decodeRequestHeader(std::span<const std::byte> bytes)
{
    ByteReader reader(bytes);
    Header header;
    header.id = reader.u16();
    header.command = reader.u16();
    header.size = reader.u32();
    header.flags = reader.u32();
    header.error = reader.u32();
    // A region write carries its 16-byte address and count besides the data.
    constexpr uint32_t largest = wire::headerSize + 16 + wire::maxTransfer;
    if (!reader.ok() || header.size < wire::headerSize || header.size > largest)
        return std::nullopt;
    if ((header.flags & wire::typeMask) != wire::typeRequest)
        return std::nullopt;
    return header;
}

static std::vector<std::byte> encode(
    const Header &request, uint32_t flags, uint32_t error, std::span<const std::byte> body)
{
    ByteWriter writer;
    writer.u16(request.id)
        .u16(request.command)
        .u32(static_cast<uint32_t>(wire::headerSize + body.size()))
        .u32(flags)
        .u32(error)
        .bytes(body);
    return writer.take();
}

std::vector<std::byte> encodeReply(const Header &request, std::span<const std::byte> body)
{
    return encode(request, wire::typeReply, 0, body);
}

std::vector<std::byte> encodeError(const Header &request, uint32_t error)
{
    return encode(request, wire::typeReply | wire::errorFlag, error, {});
}

} // namespace cardserver
