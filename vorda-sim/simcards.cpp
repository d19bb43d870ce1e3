#include "simcards.h"
#include "wordrule.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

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

} // namespace

SimConfig simConfigFromEnvironment()
{
    SimConfig config;
    readEnvironmentInt("VORDA_SIM_CARDS", config.count);
    readEnvironmentInt("VORDA_SIM_FAIL_OPEN", config.failOpen);
    readEnvironmentInt("VORDA_SIM_FAIL_ACCESS", config.failAccess);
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

uint16_t SimCards::read(int32_t handle, int32_t region, int32_t offset)
{
    const Registers *registers = reachable(handle, region, offset);
    if (!registers)
        return kNothingRead;
    return static_cast<uint16_t>((*registers)[offset] | (*registers)[offset + 1] << 8);
}

void SimCards::write(int32_t handle, int32_t region, int32_t offset, uint16_t value)
{
    Registers *registers = reachable(handle, region, offset);
    if (!registers)
        return;
    (*registers)[offset] = static_cast<uint8_t>(value & 0xFF);
    (*registers)[offset + 1] = static_cast<uint8_t>(value >> 8);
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
