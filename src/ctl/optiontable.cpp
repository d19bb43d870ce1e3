#include "optiontable.h"

#include "numbers.h"
#include "shown.h"

#include <array>

namespace {

std::string setHelp(Invocation &in, std::string_view, uint64_t)
{
    in.command = Command::Help;
    return {};
}

std::string setVersion(Invocation &in, std::string_view, uint64_t)
{
    in.command = Command::Version;
    return {};
}

std::string setRegion(Invocation &in, std::string_view, uint64_t number)
{
    in.region = static_cast<int>(number);
    return {};
}

std::string setDevice(Invocation &in, std::string_view text, uint64_t)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return "--device " + quotedArgument(text) + " is not VENDOR:DEVICE";
    const CheckedNumber vendor = checkNumber("--device vendor", text.substr(0, colon), 0, 0xFFFF);
    if (!vendor.value)
        return vendor.error;
    const CheckedNumber device = checkNumber("--device device", text.substr(colon + 1), 0, 0xFFFF);
    if (!device.value)
        return device.error;
    in.vendorId = static_cast<int32_t>(*vendor.value);
    in.deviceId = static_cast<int32_t>(*device.value);
    return {};
}

std::string setAddress(Invocation &in, std::string_view text, uint64_t)
{
    ParsedAddress parsed = parseAddressPattern(text);
    if (!parsed.pattern)
        return parsed.error;
    in.cards.address = *parsed.pattern;
    in.cards.addressText = text;
    return {};
}

std::string setSlot(Invocation &in, std::string_view text, uint64_t)
{
    if (text.empty())
        return "--slot needs a slot's name, as /sys/bus/pci/slots lists them";
    in.cards.slot = std::string(text);
    return {};
}

std::string setAll(Invocation &in, std::string_view, uint64_t)
{
    in.cards.all = true;
    return {};
}

std::string setReport(Invocation &in, std::string_view text, uint64_t)
{
    if (text.empty())
        return "--report needs a file name";
    in.reportFile = std::string(text);
    return {};
}

std::string setOutput(Invocation &in, std::string_view text, uint64_t)
{
    if (text.empty())
        return "--output needs a file name";
    in.outputFile = std::string(text);
    return {};
}

std::string setFrom(Invocation &in, std::string_view text, uint64_t)
{
    if (text.empty())
        return "--from needs a file name";
    in.file = std::string(text);
    return {};
}

std::string setIgnore(Invocation &in, std::string_view text, uint64_t)
{
    std::string error;
    in.ignore = OffsetRanges::parse(text, error);
    return error;
}

std::string setWidth(Invocation &in, std::string_view text, uint64_t number)
{
    if (number == 3)
        return "--width \"" + std::string(text) + "\" is not 1, 2 or 4";
    in.width = static_cast<int>(number);
    return {};
}

std::string setDryRun(Invocation &in, std::string_view, uint64_t)
{
    in.dryRun = true;
    return {};
}

std::string setJson(Invocation &in, std::string_view, uint64_t)
{
    in.json = true;
    return {};
}

std::string setVerbose(Invocation &in, std::string_view, uint64_t)
{
    in.verbose = true;
    return {};
}

std::string setVerify(Invocation &in, std::string_view, uint64_t)
{
    in.verify = true;
    return {};
}

std::string setYes(Invocation &in, std::string_view, uint64_t)
{
    in.yes = true;
    return {};
}

std::string setForce(Invocation &in, std::string_view, uint64_t)
{
    in.force = true;
    return {};
}

std::string setTimeout(Invocation &in, std::string_view, uint64_t number)
{
    in.timeoutMs = static_cast<uint32_t>(number);
    return {};
}

std::string setSeed(Invocation &in, std::string_view, uint64_t number)
{
    in.seed = static_cast<uint32_t>(number);
    return {};
}

std::string setBackup(Invocation &in, std::string_view text, uint64_t)
{
    if (text.empty())
        return "--backup needs a file name";
    in.backup = std::string(text);
    return {};
}

std::string setPasses(Invocation &in, std::string_view, uint64_t number)
{
    if (in.durationSeconds)
        return "--passes and --duration do not go together";
    in.passes = static_cast<uint32_t>(number);
    return {};
}

// Seconds, or a number of minutes or hours; a week at most, since a longer
// soak is a loop of its own.
std::string setDuration(Invocation &in, std::string_view text, uint64_t)
{
    if (in.passes != 1)
        return "--passes and --duration do not go together";
    const char unit = text.empty() ? '\0' : text.back();
    const uint64_t scale = unit == 'h' ? 3600 : unit == 'm' ? 60 : 1;
    const std::string_view digits
        = unit == 'h' || unit == 'm' || unit == 's' ? text.substr(0, text.size() - 1) : text;
    const CheckedNumber checked
        = checkNumber("--duration", digits, 1, 7 * 24 * 3600 / scale, NumberBase::Decimal);
    if (!checked.value)
        return checked.error;
    in.durationSeconds = *checked.value * scale;
    return {};
}

std::string setInterval(Invocation &in, std::string_view, uint64_t number)
{
    in.intervalMs = static_cast<uint32_t>(number);
    return {};
}

std::string setCount(Invocation &in, std::string_view, uint64_t number)
{
    in.watchCount = number;
    return {};
}

using V = OptionValue;
using C = Command;

// Where a card is named; a script's lines name their own.
constexpr CommandSet kCardCommands = onlyFor(
    C::List, C::Read, C::Write, C::Dump, C::Compare, C::Test, C::Watch, C::Regs, C::Eeprom, C::Irq);

constexpr std::array kOptions {
    OptionRow {"--region", 0, "N", V::Hex, 0, 5, 0,
        "the region, 0 to 5 (default 3; local spaces 0-3 are 2-5)", setRegion},
    OptionRow {"--device", 'd', "VENDOR:DEVICE", V::HexText, 0, 0, 0,
        "the cards with these PCI IDs (default 10B5:9050)", setDevice},
    OptionRow {"--address", 's', "ADDRESS", V::HexText, 0, 0, kCardCommands,
        "the card at this PCI address, [[DOMAIN:]BUS:]DEVICE[.FUNCTION] as lspci -s takes it, "
        "in place of CARD",
        setAddress, "CARD"},
    OptionRow {"--slot", 0, "NAME", V::Text, 0, 0, kCardCommands,
        "the card in the slot of this name (/sys/bus/pci/slots), in place of CARD", setSlot,
        "CARD"},
    OptionRow {"--all", 0, "", V::None, 0, 0, onlyFor(C::Dump, C::Compare, C::Test),
        "every counted card in turn (those -s or --slot name), in place of CARD, and a closing "
        "table",
        setAll, "CARD"},
    OptionRow {"--report", 0, "FILE", V::Text, 0, 0, onlyFor(C::Dump, C::Compare, C::Test),
        "the run as JUnit XML into FILE: a test case per card and check", setReport},
    OptionRow {"--json", 0, "", V::None, 0, 0, 0,
        "one JSON object a line in place of the text for people", setJson},
    OptionRow {"--verbose", 'v', "", V::None, 0, 0, 0,
        "name the card library file on standard error", setVerbose},
    OptionRow {"--output", 0, "FILE", V::Text, 0, 0, onlyFor(C::Dump),
        "the words into FILE, in the form compare and write --from read", setOutput},
    OptionRow {"--from", 0, "FILE", V::Text, 0, 0, onlyFor(C::Write),
        "the words of FILE, as dump --output writes them, in place of OFFSET VALUE...", setFrom,
        "OFFSET VALUE..."},
    OptionRow {"--ignore", 0, "OFFSETS", V::HexText, 0, 0, onlyFor(C::Compare),
        "leave out the words at these offsets, \"10,20-2E\"", setIgnore},
    OptionRow {"--width", 'w', "1|2|4", V::Decimal, 1, 4,
        onlyFor(C::Read, C::Write, C::Dump, C::Watch),
        "bytes a word: 1, 2 (the default) or 4, through the library's region functions", setWidth},
    OptionRow {"--dry-run", 0, "", V::None, 0, 0, onlyFor(C::Write),
        "say what would be written, and open no card", setDryRun},
    OptionRow {"--verify", 0, "", V::None, 0, 0, onlyFor(C::Write),
        "read each word back, fail on a difference", setVerify},
    OptionRow {"--yes", 'y', "", V::None, 0, 0, onlyFor(C::Test, C::Write, C::Eeprom),
        "do not ask before writing (test's window, write's region 0 or 1, the EEPROM)", setYes},
    OptionRow {"--force", 0, "", V::None, 0, 0, onlyFor(C::Eeprom),
        "write an image whose IDs are not the card's", setForce},
    OptionRow {"--timeout", 0, "MS", V::Decimal, 1, 600000, onlyFor(C::Irq),
        "milliseconds to wait for each interrupt (default 2000)", setTimeout},
    OptionRow {"--seed", 0, "N", V::Decimal, 0, UINT32_MAX, onlyFor(C::Test),
        "seed of the pseudo-random fill (default 1)", setSeed},
    OptionRow {"--backup", 0, "FILE", V::Text, 0, 0, onlyFor(C::Test),
        "keep the window's contents in FILE until they are back (default: a file in "
        "~/.local/state/tarnwell)",
        setBackup},
    OptionRow {"--passes", 0, "N", V::Decimal, 1, 1000000, onlyFor(C::Test),
        "run every pass N times (default 1)", setPasses},
    OptionRow {"--duration", 0, "TIME", V::Text, 0, 0, onlyFor(C::Test),
        "run rounds of every pass for TIME: seconds, or a number and s, m or h", setDuration},
    OptionRow {"--interval", 0, "MS", V::Decimal, 1, 3600000, onlyFor(C::Watch),
        "milliseconds between reads (default 200)", setInterval},
    OptionRow {"--count", 0, "N", V::Decimal, 1, UINT32_MAX, onlyFor(C::Watch),
        "stop after N samples", setCount},
    OptionRow {
        "--help", 'h', "", V::None, 0, 0, 0, "this text, or with a command its own", setHelp},
    OptionRow {"--version", 'V', "", V::None, 0, 0, 0, "the version", setVersion},
};

} // namespace

std::span<const OptionRow> optionTable()
{
    return kOptions;
}

const OptionRow *findOption(std::string_view name)
{
    for (const OptionRow &row : kOptions)
        if (row.name == name
            || (name.size() == 2 && name[0] == '-' && row.shortName != 0
                && name[1] == row.shortName))
            return &row;
    return nullptr;
}

bool optionApplies(const OptionRow &option, Command command)
{
    return option.appliesTo == 0 || (option.appliesTo & commandBit(command)) != 0;
}
