#include "options.h"

#include "ramfile.h"

#include <bit>
#include <charconv>
#include <functional>
#include <map>

namespace cardserver {

namespace {

uint64_t number(const std::string &option, const std::string &text)
{
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char *first = text.data() + (hex ? 2 : 0);
    const char *last = text.data() + text.size();
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last)
        throw UsageError(option + ": not a number: '" + text + "'");
    return value;
}

uint64_t numberUpTo(const std::string &option, const std::string &text, uint64_t largest)
{
    const uint64_t value = number(option, text);
    if (value > largest)
        throw UsageError(option + ": " + text + " is more than " + std::to_string(largest));
    return value;
}

// [OFFSET:]BIT=LEVEL
plx9052::StuckBit stuckBit(const std::string &option, const std::string &text)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError(option + ": '" + text + "' is not [OFFSET:]BIT=LEVEL");
    std::string bit = text.substr(0, equals);
    plx9052::StuckBit stuck;
    if (const auto colon = bit.find(':'); colon != std::string::npos) {
        stuck.offset = uint32_t(numberUpTo(option, bit.substr(0, colon), UINT32_MAX));
        bit = bit.substr(colon + 1);
    }
    stuck.bit = int(numberUpTo(option, bit, stuck.offset ? 15 : 31));
    stuck.level = int(numberUpTo(option, text.substr(equals + 1), 1));
    return stuck;
}

plx9052::EepromFitting fitting(const std::string &option, const std::string &text)
{
    static const std::map<std::string, plx9052::EepromFitting> names {
        {"fitted", plx9052::EepromFitting::Fitted},
        {"absent", plx9052::EepromFitting::Absent},
        {"blank", plx9052::EepromFitting::Blank},
        {"corrupt", plx9052::EepromFitting::Corrupt},
    };
    const auto found = names.find(text);
    if (found == names.end())
        throw UsageError(option + ": '" + text + "' is none of fitted, absent, blank, corrupt");
    return found->second;
}

} // namespace

Options parseOptions(const std::vector<std::string> &arguments)
{
    Options options;
    plx9052::CardConfig &card = options.card;
    plx9052::Faults &faults = card.faults;
    uint16_t subsystemVendor = 0x10B5, subsystemId = 0x9050;
    uint64_t ramBytes = 4096;

    using Setter = std::function<void(const std::string &option, const std::string &value)>;
    const std::map<std::string, Setter> withValue {
        {"--socket", [&](auto &, auto &value) { options.socket = value; }},
        {"--revision",
            [&](auto &option, auto &value) {
                const uint64_t revision = number(option, value);
                if (revision != plx9052::kRevision9050 && revision != plx9052::kRevision9052)
                    throw UsageError(option + ": 1 (a 9050) or 2 (a 9052), not " + value);
                card.revision = uint8_t(revision);
            }},
        {"--subsystem",
            [&](auto &option, auto &value) {
                const auto colon = value.find(':');
                if (colon == std::string::npos)
                    throw UsageError(option + ": '" + value + "' is not VVVV:DDDD");
                subsystemVendor
                    = uint16_t(numberUpTo(option, "0x" + value.substr(0, colon), 0xFFFF));
                subsystemId = uint16_t(numberUpTo(option, "0x" + value.substr(colon + 1), 0xFFFF));
            }},
        {"--ram",
            [&](auto &option, auto &value) {
                ramBytes = numberUpTo(option, value, 256 * 1024 * 1024);
                if (ramBytes < 16 || !std::has_single_bit(ramBytes))
                    throw UsageError(
                        option + ": " + value + " is not a power of two of at least 16");
            }},
        {"--ram-file", [&](auto &, auto &value) { options.ramFile = value; }},
        {"--eeprom", [&](auto &option, auto &value) { card.fitting = fitting(option, value); }},
        {"--stuck-bit",
            [&](auto &option, auto &value) {
                faults.stuckBits.push_back(stuckBit(option, value));
            }},
        {"--shorted-lines",
            [&](auto &option, auto &value) {
                faults.shortedLines = uint32_t(numberUpTo(option, value, UINT32_MAX));
            }},
        {"--lines-low",
            [&](auto &option, auto &value) {
                faults.linesStuckLow = uint32_t(numberUpTo(option, value, UINT32_MAX));
            }},
        {"--lines-high",
            [&](auto &option, auto &value) {
                faults.linesStuckHigh = uint32_t(numberUpTo(option, value, UINT32_MAX));
            }},
        {"--dead-lane",
            [&](auto &option, auto &value) {
                faults.deadByteLane = int(numberUpTo(option, value, 3));
            }},
        {"--stops-answering-at",
            [&](auto &option, auto &value) { faults.stopsAnsweringAt = number(option, value); }},
        {"--access-ns", [&](auto &option, auto &value) { card.accessNs = number(option, value); }},
    };
    const std::map<std::string, std::function<void()>> flags {
        {"--no-ram", [&] { faults.noRam = true; }},
        {"--interrupt-stuck", [&] { faults.interruptStuck = true; }},
        {"--early-unmask", [&] { options.earlyUnmask = true; }},
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        if (const auto flag = flags.find(option); flag != flags.end()) {
            flag->second();
        } else if (const auto setter = withValue.find(option); setter != withValue.end()) {
            if (i + 1 == arguments.size())
                throw UsageError(option + ": a value must follow");
            setter->second(option, arguments[++i]);
        } else {
            throw UsageError("unknown argument '" + option + "'");
        }
    }
    if (options.socket.empty())
        throw UsageError("--socket PATH is needed");
    if (!options.ramFile.empty()) {
        card.ram[1] = loadRam(options.ramFile);
        ramBytes = card.ram[1].size();
        if (ramBytes < 16 || !std::has_single_bit(ramBytes))
            throw UsageError("--ram-file: " + options.ramFile + " holds " + std::to_string(ramBytes)
                + " bytes, not a power of two of at least 16");
    } else {
        card.ram[1].assign(size_t(ramBytes), 0);
    }
    card.eeprom = plx9052::defaultEepromImage(subsystemVendor, subsystemId, uint32_t(ramBytes));
    return options;
}

} // namespace cardserver
