#include "session.h"

#include "bytes.h"
#include "requests.h"
#include "wire.h"

#include <cerrno>
#include <string_view>

namespace cardserver {

Session::Session(Card &card, bool earlyUnmask)
    : m_card(card)
    , m_bars(card.bars())
    , m_config(card.identity(), m_bars)
    , m_earlyUnmask(earlyUnmask)
{ }

std::optional<std::vector<std::byte>> Session::handle(Message &request)
{
    const Outcome outcome = dispatch(request);
    m_interrupt.update(m_card.interruptAsserted());
    if (request.header.flags & wire::noReply)
        return std::nullopt;
    if (const auto *error = std::get_if<uint32_t>(&outcome))
        return encodeError(request.header, *error);
    return encodeReply(request.header, std::get<std::vector<std::byte>>(outcome));
}

Outcome Session::dispatch(Message &request)
{
    if (request.header.command == wire::Version)
        return version(request);
    // The client agrees on the version before anything else.
    if (!m_versionAgreed)
        return uint32_t(EINVAL);
    switch (request.header.command) {
    case wire::DmaMap:
        return isDmaMap(request.body) ? Outcome(std::vector<std::byte>())
                                      : Outcome(uint32_t(EINVAL));
    case wire::DmaUnmap:
        // The reply echoes the request's fields.
        return isDmaUnmap(request.body) ? Outcome(request.body) : Outcome(uint32_t(EINVAL));
    case wire::DeviceGetInfo:
        return deviceInfo(request);
    case wire::DeviceGetRegionInfo:
        return regionInfo(request);
    case wire::DeviceGetIrqInfo:
        return irqInfo(request);
    case wire::DeviceSetIrqs:
        return setIrqs(request);
    case wire::RegionRead:
        return regionRead(request);
    case wire::RegionWrite:
        return regionWrite(request);
    case wire::DeviceReset:
        return reset();
    default:
        return uint32_t(ENOSYS);
    }
}

Outcome Session::version(const Message &request)
{
    const auto parsed = parseVersion(request.body);
    if (!parsed || parsed->major != wire::majorVersion)
        return uint32_t(EINVAL);
    m_versionAgreed = true;
    // No write coalescing, no migration: only the limits.
    constexpr std::string_view capabilities
        = R"({"capabilities":{"max_msg_fds":8,"max_data_xfer_size":1048576}})";
    ByteWriter writer;
    writer.u16(wire::majorVersion)
        .u16(wire::minorVersion)
        .bytes(std::as_bytes(std::span(capabilities)))
        .bytes(std::array {std::byte(0)});
    return writer.take();
}

Outcome Session::deviceInfo(const Message &request) const
{
    if (!parseDeviceInfo(request.body))
        return uint32_t(EINVAL);
    ByteWriter writer;
    writer.u32(16)
        .u32(wire::deviceFlagPci | wire::deviceFlagReset)
        .u32(wire::regionCount)
        .u32(wire::irqCount);
    return writer.take();
}

Outcome Session::reset()
{
    m_card.reset();
    m_config.reset();
    return std::vector<std::byte>();
}

} // namespace cardserver
