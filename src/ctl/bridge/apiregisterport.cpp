#include "apiregisterport.h"

bool ApiRegisterPort::failed()
{
    const char *reason = m_cards.PLX9052_TakeError(m_handle);
    if (!reason)
        return false;
    m_reason = reason;
    return true;
}

std::optional<uint32_t> ApiRegisterPort::read32(uint32_t offset)
{
    uint32_t value = 0;
    const int16_t done
        = m_cards.PLX9052_ReadRegion(m_handle, m_region, static_cast<int32_t>(offset), 4, &value);
    if (done == 1)
        return value;
    if (done != CardApi::kAbsent) {
        if (!failed())
            m_reason = "the card library tells no reason";
        return std::nullopt;
    }
    return twoWords(offset);
}

std::optional<uint16_t> ApiRegisterPort::read16(uint32_t offset)
{
    const auto word = static_cast<uint16_t>(
        m_cards.PLX9052_ReadWord(m_handle, m_region, static_cast<int32_t>(offset)));
    if (failed())
        return std::nullopt;
    return word;
}

bool ApiRegisterPort::write16(uint32_t offset, uint16_t value)
{
    m_cards.PLX9052_WriteWord(
        m_handle, m_region, static_cast<int32_t>(offset), static_cast<int16_t>(value));
    return !failed();
}
