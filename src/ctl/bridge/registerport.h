#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The bridge's local registers as one region reaches them: region 0 in
// memory or region 1 in I/O, through the card library, or a chip model in
// a test. Nothing, or false, when the access failed; reason() then says why.
class RegisterPort
{
public:
    virtual ~RegisterPort() = default;
    virtual std::optional<uint32_t> read32(uint32_t offset) = 0;
    virtual std::optional<uint16_t> read16(uint32_t offset) = 0;
    virtual bool write16(uint32_t offset, uint16_t value) = 0;
    virtual std::string reason() const = 0;

protected:
    // A register as two 16-bit words, low then high, for a region the card
    // library reaches only a word at a time.
    std::optional<uint32_t> twoWords(uint32_t offset)
    {
        const std::optional<uint16_t> low = read16(offset);
        const std::optional<uint16_t> high = low ? read16(offset + 2) : std::nullopt;
        if (!high)
            return std::nullopt;
        return uint32_t {*high} << 16 | *low;
    }
};
