// The card broker's request parsing and its answer on any packet a peer can
// send: a request is taken only when it is exactly the line the library
// writes for it, its address can name nothing but a device's sysfs entry,
// and no packet, taken or not, gets a descriptor where no card is.
#include "broker.h"
#include "brokerrequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool addressShaped(std::string_view address)
{
    if (address.size() != 12)
        return false;
    for (std::size_t index = 0; index < address.size(); ++index) {
        const char c = address[index];
        const bool separator = index == 4 || index == 7 || index == 10;
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (separator ? c != (index == 10 ? '.' : ':') : !hexDigit)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view packet(reinterpret_cast<const char *>(data), size);
    std::string_view line = packet;
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    const ParsedRequest parsed = parseBrokerRequest(line);
    check(parsed.request.has_value() == parsed.refusal.empty());
    if (parsed.request) {
        check(parsed.request->text() == std::string(line) + "\n");
        if (parsed.request->kind == BrokerRequest::Kind::Open)
            check(addressShaped(parsed.request->address));
    }

    // A member on a machine without the devices: every answer is a refusal
    // or the empty list of sessions, and none carries a descriptor.
    static Broker broker(BrokerSettings {"/nonexistent/devices", "/nonexistent/vfio", "root"});
    const BrokerAnswer answer = broker.answer(3, Peer {1, 4711, 4711, {0}}, packet, {});
    check(!answer.descriptor && !answer.holdsSession);
    const bool oneLineRefusal
        = answer.text.starts_with("refused ") && answer.text.find('\n') == answer.text.size() - 1;
    check(oneLineRefusal || answer.text == "sessions\n");
    return 0;
}
