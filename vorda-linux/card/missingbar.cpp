#include "missingbar.h"

#include <string_view>

namespace {

constexpr uint32_t kIoSpaceBit = 0x1;
constexpr uint32_t kIoAddressMask = ~0x3u;
constexpr uint32_t kMemoryAddressMask = ~0xFu;

// What the base address register shows of a BAR: "I/O", "memory", or empty
// for none.
std::string barShown(const DeviceIdentity &identity, int32_t region)
{
    const std::optional<uint32_t> value = identity.barRegister(region);
    if (!value)
        return {};
    if (*value & kIoSpaceBit)
        return "I/O";
    return (*value & kMemoryAddressMask) != 0 ? "memory" : std::string();
}

// The kernel's words on a BAR it could not place, why first: "pci
// 0000:03:00.0: BAR 3 [io  size 0x0020]: can't assign; no space", then
// "...: failed to assign" (before 6.8: "BAR 3: no space for [io  size 0x0020]",
// "BAR 3: failed to assign [io  size 0x0020]").
bool tellsOfUnplacedBar(
    std::string_view text, const std::string &device, int32_t region, std::string_view words)
{
    const std::string bar = device + ": BAR " + std::to_string(region);
    const std::size_t at = text.find(bar);
    if (at == std::string_view::npos)
        return false;
    const std::string_view rest = text.substr(at + bar.size());
    return (rest.starts_with(":") || rest.starts_with(" "))
        && rest.find(words) != std::string_view::npos;
}

std::string kernelMessage(
    const std::string &device, int32_t region, const std::filesystem::path &kernelLog)
{
    for (const std::string_view words : {"no space", "failed to assign"}) {
        const std::string message = latestKernelMessage(
            [&](std::string_view text) { return tellsOfUnplacedBar(text, device, region, words); },
            kernelLog);
        if (!message.empty())
            return message;
    }
    return {};
}

} // namespace

std::string missingBarReason(const std::string &device, const DeviceIdentity &identity,
    int32_t region, const std::filesystem::path &kernelLog)
{
    const std::string bar = "BAR " + std::to_string(region);
    if (region < 0 || region > 5)
        return device + ": the card has no " + bar;
    const std::string kind = barShown(identity, region);
    if (kind.empty())
        return device + ": the card has no " + bar;
    const std::string message = kernelMessage(device, region, kernelLog);
    const std::string why = message.empty() ? "see the kernel's log: sudo dmesg | grep " + device
                                            : "the kernel's log: \"" + message + "\"";
    return device + ": the kernel could not place " + bar + " (" + kind
        + ") of the card: the card has it, but no address was given to it (" + why
        + "); boot with pci=realloc, or move the card to another slot or take out other cards "
          "so that "
        + (kind == "I/O" ? "I/O" : "memory") + " space is left for it";
}
