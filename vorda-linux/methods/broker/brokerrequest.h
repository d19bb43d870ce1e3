#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a client says to the card broker, one line of text on its connection:
//   "open <PCI address> resource\n"  region 3's resource file, decoding on
//   "open <PCI address> vfio\n"      the card's VFIO device
//   "sessions\n"                     the cards handed out, one line each
// The address is written as the kernel names the device's sysfs entry,
// lowercase, "0000:03:00.0", and nothing else is taken: the broker builds
// paths from it.
struct BrokerRequest
{
    enum class Kind { Open, Sessions };
    enum class Method { ResourceFile, Vfio };

    Kind kind = Kind::Open;
    std::string address; // for Open
    Method method = Method::ResourceFile; // for Open

    // The line that asks for this, newline included.
    std::string text() const;
};

// The longest request line the broker reads, newline included.
inline constexpr std::size_t kBrokerRequestLimit = 64;

// The method's word in a request and in the broker's list of sessions.
std::string_view methodWord(BrokerRequest::Method method);

struct ParsedRequest
{
    std::optional<BrokerRequest> request;
    std::string refusal; // why not, when request is empty
};

// The request in line (the bytes up to, not including, the newline).
ParsedRequest parseBrokerRequest(std::string_view line);
