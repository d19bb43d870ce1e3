// The card server on whatever a client might send: a stream of messages after an agreed version,
// each header decoded and, where it starts a request, handed with its body to a session over a
// model card. Nothing may crash, every reply must be a whole reply to its request, and a region
// access is answered only inside the region as the session tells its size.
#include "chipcard.h"
#include "message.h"
#include "session.h"
#include "wire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

uint32_t field(const std::vector<std::byte> &bytes, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(std::to_integer<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

uint64_t field64(const std::vector<std::byte> &bytes, size_t offset)
{
    return field(bytes, offset, 4) | uint64_t(field(bytes, offset + 4, 4)) << 32;
}

std::optional<std::vector<std::byte>> handle(
    cardserver::Session &session, cardserver::Message &request)
{
    auto reply = session.handle(request);
    if (!reply) {
        check(request.header.flags & cardserver::wire::noReply);
        return reply;
    }
    check(reply->size() >= cardserver::wire::headerSize);
    check(field(*reply, 0, 2) == request.header.id);
    check(field(*reply, 2, 2) == request.header.command);
    check(field(*reply, 4, 4) == reply->size());
    check((field(*reply, 8, 4) & cardserver::wire::typeMask) == cardserver::wire::typeReply);
    return reply;
}

// The size GET_REGION_INFO gives REGION.
uint64_t regionSize(cardserver::Session &session, uint32_t region)
{
    cardserver::Message info;
    info.header
        = {2, cardserver::wire::DeviceGetRegionInfo, cardserver::wire::headerSize + 32, 0, 0};
    info.body.assign(32, std::byte(0));
    info.body[0] = std::byte(32);
    for (size_t i = 0; i < 4; ++i)
        info.body[8 + i] = std::byte(uint8_t(region >> (8 * i)));
    const auto reply = handle(session, info);
    if (field(*reply, 8, 4) & cardserver::wire::errorFlag)
        return 0;
    return field64(*reply, cardserver::wire::headerSize + 16);
}

// A region access that was answered lies inside its region, and a read's reply carries its bytes.
void checkAccess(cardserver::Session &session, const cardserver::Message &request,
    const std::vector<std::byte> &reply)
{
    const auto command = request.header.command;
    if ((command != cardserver::wire::RegionRead && command != cardserver::wire::RegionWrite)
        || (field(reply, 8, 4) & cardserver::wire::errorFlag))
        return;
    check(request.body.size() >= 16);
    const uint64_t offset = field64(request.body, 0);
    const uint32_t region = field(request.body, 8, 4);
    const uint32_t count = field(request.body, 12, 4);
    const uint64_t size = regionSize(session, region);
    check(offset < size && count <= size - offset);
    if (command == cardserver::wire::RegionRead)
        check(reply.size() == cardserver::wire::headerSize + 16 + count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    plx9052::CardConfig config;
    config.eeprom = plx9052::defaultEepromImage(0x10B5, 0x9050, 4096);
    config.ram[1].assign(4096, 0);
    cardserver::ChipCard card(std::move(config));
    cardserver::Session session(card);

    cardserver::Message version;
    version.header = {1, cardserver::wire::Version, cardserver::wire::headerSize + 4, 0, 0};
    version.body.assign(4, std::byte(0));
    handle(session, version);

    const auto *bytes = reinterpret_cast<const std::byte *>(data);
    size_t offset = 0;
    while (size - offset >= cardserver::wire::headerSize) {
        const auto header = cardserver::decodeRequestHeader({bytes + offset, size - offset});
        if (!header)
            break;
        const size_t length = std::min<size_t>(header->size, size - offset);
        cardserver::Message request;
        request.header = *header;
        request.body.assign(bytes + offset + cardserver::wire::headerSize, bytes + offset + length);
        request.header.flags &= ~cardserver::wire::noReply;
        if (const auto reply = handle(session, request))
            checkAccess(session, request, *reply);
        offset += length;
    }
    return 0;
}
