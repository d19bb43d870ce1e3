#include "cntrlpins.h"

#include "plx9052registers.h"

using namespace plx9052;

namespace {

constexpr uint32_t kUpper = CNTRL + 2;

constexpr uint16_t upper(uint32_t bit)
{
    return static_cast<uint16_t>(bit >> 16);
}

constexpr uint16_t kPins
    = upper(cntrl::kEepromClock | cntrl::kEepromChipSelect | cntrl::kEepromDataIn);
// Read-only, or acting when written as 1.
constexpr uint16_t kNeverWritten
    = upper(cntrl::kEepromDataOut | cntrl::kEepromPresent | cntrl::kReload | cntrl::kSoftwareReset);

} // namespace

std::optional<uint16_t> CntrlPins::upperHalf()
{
    const std::optional<uint16_t> value = m_port.read16(kUpper);
    if (value && *value == 0xFFFF) {
        m_reason = "CNTRL reads FFFFFFFF: the card answers nothing";
        return std::nullopt;
    }
    return value;
}

bool CntrlPins::drive(bool chipSelect, bool clock, bool dataIn)
{
    if (!m_kept) {
        const std::optional<uint16_t> now = upperHalf();
        if (!now)
            return false;
        m_kept = static_cast<uint16_t>(*now & ~(kPins | kNeverWritten));
    }
    uint16_t value = *m_kept;
    if (chipSelect)
        value |= upper(cntrl::kEepromChipSelect);
    if (clock)
        value |= upper(cntrl::kEepromClock);
    if (dataIn)
        value |= upper(cntrl::kEepromDataIn);
    return m_port.write16(kUpper, value) && upperHalf();
}

std::optional<bool> CntrlPins::dataOut()
{
    const std::optional<uint16_t> now = upperHalf();
    if (!now)
        return std::nullopt;
    return (*now & upper(cntrl::kEepromDataOut)) != 0;
}
