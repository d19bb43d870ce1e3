#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The words of one card's region as the memory test and the commands reach
// them: an open card, or a test's planted memory.
class WordAccess
{
public:
    virtual ~WordAccess() = default;
    // Nothing when the read failed; reason() then tells why.
    virtual std::optional<uint16_t> read(uint64_t offset) = 0;
    // False when the write failed; reason() then tells why.
    virtual bool write(uint64_t offset, uint16_t value) = 0;
    // Writes one byte where the library offers byte access: nothing when it
    // offers none, else whether the write was done (reason() tells why not).
    virtual std::optional<bool> writeByte(uint64_t, uint8_t) { return std::nullopt; }
    // The reason for the latest failed access. An access fails only with a
    // reason, so through a library that tells none every access succeeds.
    virtual std::string reason() const = 0;
};
