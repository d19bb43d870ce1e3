#pragma once

#include "cardapi.h"
#include "wordaccess.h"

#include <cstdint>
#include <optional>
#include <string>

// One counted card opened for the run, closed when the session ends. Opens
// no other card.
class CardSession final : public WordAccess
{
public:
    // Opens card cardIndex of the cards with these IDs that were counted;
    // check opened().
    CardSession(
        CardApi &cards, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t region);
    ~CardSession() override;
    CardSession(const CardSession &) = delete;
    CardSession &operator=(const CardSession &) = delete;

    bool opened() const { return m_handle != 0; }

    std::optional<uint16_t> read(uint64_t offset) override;
    bool write(uint64_t offset, uint16_t value) override;
    std::optional<bool> writeByte(uint64_t offset, uint8_t value) override;
    std::string reason() const override { return m_reason; }

    // The word at offset of another region than the session's.
    std::optional<uint16_t> readWordOf(int32_t region, uint64_t offset);
    bool writeWordOf(int32_t region, uint64_t offset, uint16_t value);

    // The optional functions (plx9052.h): an access of width bytes, and the
    // wait for the card's interrupt (1 came, 0 none, -1 failed). Each gives
    // CardApi::kAbsent where the library lacks the function; reason() tells
    // a failure's cause.
    int16_t readRegion(int32_t region, uint64_t offset, int32_t width, uint32_t &value);
    int16_t waitInterrupt(int32_t timeoutMs);

    // An access of width bytes: 2 through the five functions, 1 and 4
    // through the library's region functions. absent() tells afterwards
    // that the library lacks those, and then nothing was accessed.
    std::optional<uint32_t> read(uint64_t offset, int width);
    bool write(uint64_t offset, int width, uint32_t value);
    bool absent() const { return m_absent; }

private:
    // The reason the library tells for the latest access, if any.
    bool failed();

    CardApi &m_cards;
    int32_t m_region;
    int32_t m_handle = 0;
    std::string m_reason;
    bool m_absent = false;
};
