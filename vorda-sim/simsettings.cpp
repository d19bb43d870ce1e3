// The simulated cards' settings, read once from the environment.
#include "simcards.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

bool readEnvironmentInt(const char *name, int &value)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return false;
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (*end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Numbers separated by colons, each decimal or 0x-prefixed hexadecimal;
// false unless there are exactly as many as asked for.
bool readEnvironmentList(const char *name, std::initializer_list<int *> values)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return false;
    std::vector<int> parsed;
    for (const char *next = text;;) {
        char *end = nullptr;
        const long number = std::strtol(next, &end, 0);
        if (end == next || number < 0 || number > INT_MAX)
            return false;
        parsed.push_back(static_cast<int>(number));
        if (*end == '\0')
            break;
        if (*end != ':')
            return false;
        next = end + 1;
    }
    if (parsed.size() != values.size())
        return false;
    auto number = parsed.begin();
    for (int *value : values)
        *value = *number++;
    return true;
}

// A setting that is on when it is "1".
bool readEnvironmentFlag(const char *name)
{
    const char *text = std::getenv(name);
    return text && std::strcmp(text, "1") == 0;
}

// One address line of the local bus, as the 256 bytes of RAM have them.
bool readAddressLine(const char *name, uint32_t &lines)
{
    int line = 0;
    if (!readEnvironmentList(name, {&line}) || line > 7)
        return false;
    lines = 1u << line;
    return true;
}

void readStuckBits(plx9052::Faults &faults)
{
    int offset = 0;
    int bit = 0;
    int level = 0;
    if (readEnvironmentList("VORDA_SIM_STUCK_BIT", {&offset, &bit, &level}) && bit < 16
        && level <= 1)
        faults.stuckBits.push_back({static_cast<uint32_t>(offset), bit, level});
    if (readEnvironmentList("VORDA_SIM_STUCK_DATA_LINE", {&bit, &level}) && bit < 32 && level <= 1)
        faults.stuckBits.push_back({std::nullopt, bit, level});
}

void readAddressFaults(plx9052::Faults &faults)
{
    int first = 0;
    int second = 0;
    if (readEnvironmentList("VORDA_SIM_SHORTED_LINES", {&first, &second}) && first >= 1
        && second >= 1 && first < 8 && second < 8 && first != second)
        faults.shortedLines = 1u << first | 1u << second;
    readAddressLine("VORDA_SIM_STUCK_LOW_LINE", faults.linesStuckLow);
    readAddressLine("VORDA_SIM_STUCK_HIGH_LINE", faults.linesStuckHigh);
}

void readEeprom(SimConfig &config)
{
    const char *text = std::getenv("VORDA_SIM_EEPROM");
    if (!text)
        return;
    if (std::strcmp(text, "absent") == 0)
        config.eeprom = plx9052::EepromFitting::Absent;
    else if (std::strcmp(text, "blank") == 0)
        config.eeprom = plx9052::EepromFitting::Blank;
    else if (std::strcmp(text, "corrupt") == 0)
        config.eeprom = plx9052::EepromFitting::Corrupt;
}

// WORD:VALUE pairs separated by commas, as a bench engineer plants a
// misprogrammed EEPROM; a pair that does not read leaves that word alone.
void readEepromWords(SimConfig &config)
{
    const char *text = std::getenv("VORDA_SIM_EEPROM_WORDS");
    if (!text)
        return;
    for (const char *next = text; *next;) {
        char *end = nullptr;
        const long word = std::strtol(next, &end, 0);
        const bool wordRead = end != next && *end == ':';
        const char *valueText = wordRead ? end + 1 : end;
        const long value = std::strtol(valueText, &end, 0);
        if (wordRead && end != valueText && word >= 0 && word < plx9052::eeprom::kWords
            && value >= 0 && value <= 0xFFFF && (*end == ',' || *end == '\0'))
            config.eepromWords[static_cast<int>(word)] = static_cast<uint16_t>(value);
        next = std::strchr(next, ',');
        if (!next)
            break;
        ++next;
    }
}

} // namespace

SimConfig simConfigFromEnvironment()
{
    SimConfig config;
    readEnvironmentInt("VORDA_SIM_CARDS", config.count);
    readEnvironmentInt("VORDA_SIM_FAIL_OPEN", config.failOpen);
    readEnvironmentInt("VORDA_SIM_FAIL_ACCESS", config.failAccess);
    readEnvironmentInt("VORDA_SIM_DELAY_US", config.accessDelayUs);
    int revision = 0;
    if (readEnvironmentList("VORDA_SIM_REVISION", {&revision})
        && (revision == plx9052::kRevision9050 || revision == plx9052::kRevision9052))
        config.revision = static_cast<uint8_t>(revision);
    readEeprom(config);
    readEepromWords(config);
    plx9052::Faults &faults = config.faults;
    readStuckBits(faults);
    readAddressFaults(faults);
    int lane = 0;
    if (readEnvironmentList("VORDA_SIM_DEAD_LANE", {&lane}) && lane < 4)
        faults.deadByteLane = lane;
    faults.noRam = readEnvironmentFlag("VORDA_SIM_NO_RAM");
    faults.interruptStuck = readEnvironmentFlag("VORDA_SIM_INTERRUPT_STUCK");
    int answered = 0;
    if (readEnvironmentList("VORDA_SIM_STOP_AFTER", {&answered}))
        faults.stopsAnsweringAt = static_cast<uint64_t>(answered);
    return config;
}
