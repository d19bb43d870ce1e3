#include "cardsession.h"

#include <exception>

CardSession::CardSession(
    CardApi &cards, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t region)
    : m_cards(cards)
    , m_region(region)
{
    if (m_cards.PLX9052_Open(m_handle, vendorId, deviceId, cardIndex, 0) == 0)
        m_handle = 0;
}

CardSession::~CardSession()
{
    if (m_handle == 0)
        return;
    try {
        m_cards.PLX9052_Close(m_handle);
    } catch (const std::exception &) {
        // A library without Close was said when it was loaded; the card goes
        // back with the process.
    }
}

bool CardSession::failed()
{
    const char *reason = m_cards.PLX9052_TakeError(m_handle);
    if (!reason)
        return false;
    m_reason = reason;
    return true;
}

std::optional<uint16_t> CardSession::read(uint64_t offset)
{
    const auto word = static_cast<uint16_t>(
        m_cards.PLX9052_ReadWord(m_handle, m_region, static_cast<int32_t>(offset)));
    if (failed())
        return std::nullopt;
    return word;
}

bool CardSession::write(uint64_t offset, uint16_t value)
{
    m_cards.PLX9052_WriteWord(
        m_handle, m_region, static_cast<int32_t>(offset), static_cast<int16_t>(value));
    return !failed();
}

std::optional<bool> CardSession::writeByte(uint64_t offset, uint8_t value)
{
    const int16_t done
        = m_cards.PLX9052_WriteRegion(m_handle, m_region, static_cast<int32_t>(offset), 1, value);
    if (done == CardApi::kAbsent)
        return std::nullopt;
    if (failed())
        return false;
    if (done != 1)
        m_reason = "the card library tells no reason";
    return done == 1;
}

std::optional<uint16_t> CardSession::readWordOf(int32_t region, uint64_t offset)
{
    const auto word = static_cast<uint16_t>(
        m_cards.PLX9052_ReadWord(m_handle, region, static_cast<int32_t>(offset)));
    if (failed())
        return std::nullopt;
    return word;
}

bool CardSession::writeWordOf(int32_t region, uint64_t offset, uint16_t value)
{
    m_cards.PLX9052_WriteWord(
        m_handle, region, static_cast<int32_t>(offset), static_cast<int16_t>(value));
    return !failed();
}

int16_t CardSession::readRegion(int32_t region, uint64_t offset, int32_t width, uint32_t &value)
{
    const int16_t done
        = m_cards.PLX9052_ReadRegion(m_handle, region, static_cast<int32_t>(offset), width, &value);
    if (done == 0 && !failed())
        m_reason = "the card library tells no reason";
    return done;
}

int16_t CardSession::waitInterrupt(int32_t timeoutMs)
{
    const int16_t seen = m_cards.PLX9052_WaitInterrupt(m_handle, timeoutMs);
    if (seen == -1 && !failed())
        m_reason = "the card library tells no reason";
    return seen;
}

std::optional<uint32_t> CardSession::read(uint64_t offset, int width)
{
    if (width == 2)
        return read(offset);
    uint32_t value = 0;
    const int16_t done = m_cards.PLX9052_ReadRegion(
        m_handle, m_region, static_cast<int32_t>(offset), width, &value);
    if (done == CardApi::kAbsent) {
        m_absent = true;
        m_reason = "the card library lacks PLX9052_ReadRegion: words of 16 bits only (-w 2)";
        return std::nullopt;
    }
    if (done != 1) {
        if (!failed())
            m_reason = "the card library read nothing and told no reason";
        return std::nullopt;
    }
    return value;
}

bool CardSession::write(uint64_t offset, int width, uint32_t value)
{
    if (width == 2)
        return write(offset, static_cast<uint16_t>(value));
    const int16_t done = m_cards.PLX9052_WriteRegion(
        m_handle, m_region, static_cast<int32_t>(offset), width, value);
    if (done == CardApi::kAbsent) {
        m_absent = true;
        m_reason = "the card library lacks PLX9052_WriteRegion: words of 16 bits only (-w 2)";
        return false;
    }
    if (done != 1) {
        if (!failed())
            m_reason = "the card library wrote nothing and told no reason";
        return false;
    }
    return true;
}
