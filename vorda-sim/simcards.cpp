#include "simcards.h"
#include "wordrule.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// About what one PCI access to the chip takes: the model's clock, by which
// the EEPROM's write cycle ends.
constexpr uint64_t kAccessNs = 1000;

const char *kindName(plx9052::RegionKind kind)
{
    return kind == plx9052::RegionKind::Io ? "io" : "memory";
}

} // namespace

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
    chipOf(cardIndex);
    const int32_t handle = ++m_lastHandle;
    m_openCards[handle] = cardIndex;
    return handle;
}

plx9052::Chip &SimCards::chipOf(int32_t cardIndex)
{
    const auto found = m_cards.find(cardIndex);
    if (found != m_cards.end())
        return found->second;
    plx9052::CardConfig card;
    card.revision = m_config.revision;
    card.eeprom = plx9052::defaultEepromImage(kSubsystemVendorId, kSubsystemId, kRamBytes);
    for (const auto &[word, value] : m_config.eepromWords)
        card.eeprom[static_cast<std::size_t>(word)] = value;
    card.fitting = m_config.eeprom;
    card.faults = m_config.faults;
    card.accessNs = kAccessNs + static_cast<uint64_t>(std::max(m_config.accessDelayUs, 0)) * 1000;
    std::vector<uint8_t> &ram = card.ram[kRamRegion - plx9052::kFirstLocalSpaceRegion];
    ram.resize(kRamBytes);
    const auto mark = static_cast<uint8_t>((cardIndex + 1) << 4);
    for (uint32_t i = 0; i < kRamBytes; ++i)
        ram[i] = static_cast<uint8_t>(i ^ mark);
    plx9052::Chip &chip = m_cards.try_emplace(cardIndex, std::move(card)).first->second;
    chip.setInterruptListener([this, cardIndex](bool asserted) {
        if (!asserted)
            return;
        for (auto &[handle, came] : m_interruptCame) {
            const auto card = m_openCards.find(handle);
            if (card != m_openCards.end() && card->second == cardIndex)
                came = true;
        }
    });
    return chip;
}

plx9052::Chip *SimCards::reachable(int32_t handle)
{
    if (m_config.accessDelayUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(m_config.accessDelayUs));
    const auto card = m_openCards.find(handle);
    if (card == m_openCards.end()) {
        m_errors[handle] = "no simulated card is open with handle " + std::to_string(handle);
        return nullptr;
    }
    if (card->second == m_config.failAccess) {
        m_errors[handle] = "simulated card " + std::to_string(card->second)
            + ": every access fails (VORDA_SIM_FAIL_ACCESS)";
        return nullptr;
    }
    return &m_cards.at(card->second);
}

bool SimCards::access(
    int32_t handle, bool write, int32_t region, int32_t offset, int width, uint32_t &value)
{
    plx9052::Chip *chip = reachable(handle);
    if (!chip)
        return false;
    const int cardIndex = m_openCards.at(handle);
    const std::string where = "simulated card " + std::to_string(cardIndex) + ": region "
        + std::to_string(region) + " offset " + std::to_string(offset);
    const plx9052::RegionInfo info = chip->region(region);
    if (info.kind == plx9052::RegionKind::None || offset < 0
        || static_cast<uint64_t>(offset) + static_cast<uint64_t>(width) > info.size) {
        m_errors[handle] = where + " is outside the card's regions";
        return false;
    }
    const bool answered = write ? chip->write(region, static_cast<uint64_t>(offset), width, value)
                                : chip->read(region, static_cast<uint64_t>(offset), width, value);
    if (!answered)
        m_errors[handle] = where + ": nothing answers";
    return answered;
}

uint16_t SimCards::read(int32_t handle, int32_t region, int32_t offset)
{
    uint32_t value = 0;
    if (!access(handle, false, region, offset, 2, value))
        return kNothingRead;
    return static_cast<uint16_t>(value);
}

void SimCards::write(int32_t handle, int32_t region, int32_t offset, uint16_t value)
{
    uint32_t word = value;
    access(handle, true, region, offset, 2, word);
}

bool SimCards::alignedWidth(int32_t handle, int32_t offset, int32_t width)
{
    if (width != 1 && width != 2 && width != 4) {
        m_errors[handle] = "width " + std::to_string(width) + ": 1, 2 or 4 bytes only";
        return false;
    }
    if (offset % width != 0) {
        m_errors[handle]
            = "offset " + std::to_string(offset) + " is not a multiple of " + std::to_string(width);
        return false;
    }
    return true;
}

bool SimCards::readRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t &value)
{
    uint32_t read = 0;
    if (!alignedWidth(handle, offset, width) || !access(handle, false, region, offset, width, read))
        return false;
    value = read;
    return true;
}

bool SimCards::writeRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value)
{
    return alignedWidth(handle, offset, width)
        && access(handle, true, region, offset, width, value);
}

int16_t SimCards::interruptAsserted(int32_t handle)
{
    plx9052::Chip *chip = reachable(handle);
    if (!chip)
        return -1;
    // Connected at the first call: what asserts INTA# from then on counts.
    const auto [came, connected] = m_interruptCame.try_emplace(handle, false);
    const bool seen = came->second || chip->interruptAsserted();
    came->second = false;
    return seen ? 1 : 0;
}

const char *SimCards::describe(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    if (cardIndex < 0 || cardIndex >= count(vendorId, deviceId))
        return nullptr;
    const plx9052::Chip &chip = chipOf(cardIndex);
    const plx9052::PciIdentity identity = chip.identity();
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x", identity.subsystemVendorId, identity.subsystemId);
    char revision[8];
    std::snprintf(revision, sizeof revision, "%02x", identity.revision);
    // The address in the base the card's number is shown in: card A is sim:A.
    char address[16];
    std::snprintf(address, sizeof address, "sim:%X", static_cast<unsigned>(cardIndex));
    m_description = std::string("address=") + address + "\nmethod=simulated\nsubsystem=" + ids
        + "\nrevision=" + revision + "\n";
    bool memory = false;
    bool io = false;
    for (int region = 0; region < plx9052::kRegions; ++region) {
        const plx9052::RegionInfo info = chip.region(region);
        if (info.kind == plx9052::RegionKind::None)
            continue;
        (info.kind == plx9052::RegionKind::Io ? io : memory) = true;
        m_description += "region" + std::to_string(region) + "=" + kindName(info.kind) + " "
            + std::to_string(info.size) + "\n";
    }
    const char *decoding = memory && io ? "memory io" : memory ? "memory" : io ? "io" : "none";
    m_description += std::string("decoding=") + decoding + "\n";
    return m_description.c_str();
}

void SimCards::close(int32_t handle)
{
    m_openCards.erase(handle);
    m_errors.erase(handle);
    m_interruptCame.erase(handle);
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
