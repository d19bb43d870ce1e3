#include "simcards.h"
#include "wordrule.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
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

} // namespace

SimConfig simConfigFromEnvironment()
{
    SimConfig config;
    readEnvironmentInt("VORDA_SIM_CARDS", config.count);
    readEnvironmentInt("VORDA_SIM_FAIL_OPEN", config.failOpen);
    readEnvironmentInt("VORDA_SIM_FAIL_ACCESS", config.failAccess);
    readEnvironmentInt("VORDA_SIM_DELAY_US", config.accessDelayUs);
    StuckBit stuck;
    if (readEnvironmentList("VORDA_SIM_STUCK_BIT", {&stuck.offset, &stuck.bit, &stuck.level})
        && stuck.bit < 16 && stuck.level <= 1)
        config.stuckBit = stuck;
    ShortedLines shorted;
    if (readEnvironmentList("VORDA_SIM_SHORTED_LINES", {&shorted.first, &shorted.second})
        && shorted.first >= 1 && shorted.second >= 1 && shorted.first < 8 && shorted.second < 8
        && shorted.first != shorted.second)
        config.shortedLines = shorted;
    return config;
}

bool SimCards::isPlx9052(int32_t vendorId, int32_t deviceId)
{
    return vendorId == kPlxVendorId && deviceId == kPlx9052DeviceId;
}

int16_t SimCards::count(int32_t vendorId, int32_t deviceId) const
{
    if (!isPlx9052(vendorId, deviceId))
        return 0;
    return static_cast<int16_t>(std::clamp(m_config.count, INT16_MIN, INT16_MAX));
}

int32_t SimCards::open(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    // A negative count still lets the program open its card 0.
    const int present = std::max(m_config.count, 1);
    if (!isPlx9052(vendorId, deviceId) || cardIndex < 0 || cardIndex >= present
        || cardIndex == m_config.failOpen)
        return 0;
    registersOf(cardIndex);
    const int32_t handle = ++m_lastHandle;
    m_openCards[handle] = cardIndex;
    return handle;
}

SimCards::Registers &SimCards::registersOf(int32_t cardIndex)
{
    auto [place, created] = m_cards.try_emplace(cardIndex);
    if (created) {
        const auto mark = static_cast<uint8_t>((cardIndex + 1) << 4);
        for (int i = 0; i < kRegionBytes; ++i)
            place->second[i] = static_cast<uint8_t>(i ^ mark);
    }
    return place->second;
}

SimCards::Registers *SimCards::registersAt(int32_t handle, int32_t region, int32_t offset)
{
    const auto card = m_openCards.find(handle);
    if (card == m_openCards.end() || region != kRegion || !wordFits(offset, kRegionBytes))
        return nullptr;
    return &m_cards.at(card->second);
}

SimCards::Registers *SimCards::reachable(int32_t handle, int32_t region, int32_t offset)
{
    if (m_config.accessDelayUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(m_config.accessDelayUs));
    const auto card = m_openCards.find(handle);
    std::string reason;
    if (card == m_openCards.end())
        reason = "no simulated card is open with handle " + std::to_string(handle);
    else if (card->second == m_config.failAccess)
        reason = "simulated card " + std::to_string(card->second)
            + ": every access fails (VORDA_SIM_FAIL_ACCESS)";
    else if (Registers *registers = registersAt(handle, region, offset))
        return registers;
    else
        reason = "simulated card " + std::to_string(card->second) + ": region "
            + std::to_string(region) + " offset " + std::to_string(offset)
            + " is outside its registers";
    m_errors[handle] = std::move(reason);
    return nullptr;
}

int SimCards::cellOf(int offset) const
{
    const ShortedLines &shorted = m_config.shortedLines;
    if (shorted.first < 0)
        return offset;
    const int lines = 1 << shorted.first | 1 << shorted.second;
    return (offset & lines) == lines ? offset : offset & ~lines;
}

uint16_t SimCards::read(int32_t handle, int32_t region, int32_t offset)
{
    const Registers *registers = reachable(handle, region, offset);
    if (!registers)
        return kNothingRead;
    auto word = static_cast<uint16_t>(
        (*registers)[cellOf(offset)] | (*registers)[cellOf(offset + 1)] << 8);
    const StuckBit &stuck = m_config.stuckBit;
    if (offset == stuck.offset) {
        const auto mask = static_cast<uint16_t>(1u << stuck.bit);
        word = static_cast<uint16_t>(stuck.level ? word | mask : word & ~mask);
    }
    return word;
}

void SimCards::write(int32_t handle, int32_t region, int32_t offset, uint16_t value)
{
    Registers *registers = reachable(handle, region, offset);
    if (!registers)
        return;
    (*registers)[cellOf(offset)] = static_cast<uint8_t>(value & 0xFF);
    (*registers)[cellOf(offset + 1)] = static_cast<uint8_t>(value >> 8);
}

const char *SimCards::describe(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    if (cardIndex < 0 || cardIndex >= count(vendorId, deviceId))
        return nullptr;
    m_description = "address=sim:" + std::to_string(cardIndex)
        + "\nmethod=simulated\nregion3=memory " + std::to_string(kRegionBytes)
        + "\ndecoding=memory\n";
    return m_description.c_str();
}

void SimCards::close(int32_t handle)
{
    m_openCards.erase(handle);
    m_errors.erase(handle);
}

const char *SimCards::takeError(int32_t handle)
{
    const auto error = m_errors.find(handle);
    if (error == m_errors.end())
        return nullptr;
    m_taken = std::move(error->second);
    m_errors.erase(error);
    return m_taken.c_str();
}
