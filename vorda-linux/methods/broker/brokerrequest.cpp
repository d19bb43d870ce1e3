#include "brokerrequest.h"

#include "pciaddress.h"

#include <cstdio>

namespace {

// The address as the kernel writes it, so that the text alone names the
// device's sysfs entry and can hold no other path.
std::string canonicalAddress(const PciAddress &address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", address.domain, address.bus,
        address.device, address.function);
    return text;
}

std::string printable(std::string_view text)
{
    std::string shown;
    for (const char c : text.substr(0, 32))
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    return shown + (text.size() > 32 ? "..." : "");
}

std::string_view nextWord(std::string_view &rest)
{
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

} // namespace

std::string_view methodWord(BrokerRequest::Method method)
{
    return method == BrokerRequest::Method::Vfio ? "vfio" : "resource";
}

std::string BrokerRequest::text() const
{
    if (kind == Kind::Sessions)
        return "sessions\n";
    return "open " + address + " " + std::string(methodWord(method)) + "\n";
}

ParsedRequest parseBrokerRequest(std::string_view line)
{
    if (line.size() >= kBrokerRequestLimit)
        return {std::nullopt,
            "the request is longer than " + std::to_string(kBrokerRequestLimit - 1) + " bytes"};
    std::string_view rest = line;
    const std::string_view command = nextWord(rest);
    if (command == "sessions" && rest.empty() && line == command)
        return {BrokerRequest {BrokerRequest::Kind::Sessions, {}, {}}, {}};
    if (command != "open")
        return {std::nullopt, "unknown request \"" + printable(line) + "\""};

    const std::string_view address = nextWord(rest);
    const std::optional<PciAddress> parsed = PciAddress::parse(address);
    if (!parsed || canonicalAddress(*parsed) != address)
        return {std::nullopt,
            "\"" + printable(address) + "\" is not a PCI address as the kernel writes it"};
    const std::string_view method = nextWord(rest);
    if (!rest.empty() || line.ends_with(' '))
        return {std::nullopt, "the request has more than an address and a method"};
    BrokerRequest request {BrokerRequest::Kind::Open, std::string(address), {}};
    if (method == "resource")
        request.method = BrokerRequest::Method::ResourceFile;
    else if (method == "vfio")
        request.method = BrokerRequest::Method::Vfio;
    else
        return {std::nullopt, "unknown method \"" + printable(method) + "\""};
    return {std::move(request), {}};
}
