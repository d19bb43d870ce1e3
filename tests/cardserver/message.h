// One vfio-user message: its header, the bytes after it and the descriptors that came with it.
#pragma once

#include "fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardserver {

struct Header
{
    uint16_t id = 0;
    uint16_t command = 0;
    uint32_t size = 0; // the whole message, header included
    uint32_t flags = 0;
    uint32_t error = 0;
};

struct Message
{
    Header header;
    std::vector<std::byte> body;
    std::vector<Fd> fds;
};

// The header at the start of BYTES (at least 16 of them), or nothing when it cannot start a
// request this server takes: shorter than a header, longer than the largest transfer allows, or
// not a request.
std::optional<Header> decodeRequestHeader(std::span<const std::byte> bytes);

// The whole reply to REQUEST: its header (id and command echoed, the size computed) then BODY.
std::vector<std::byte> encodeReply(const Header &request, std::span<const std::byte> body);
// The error reply to REQUEST, carrying ERROR (an errno value).
std::vector<std::byte> encodeError(const Header &request, uint32_t error);

} // namespace cardserver
