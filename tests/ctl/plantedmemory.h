#pragma once

#include "wordaccess.h"

#include <QMap>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A window of RAM with the faults a card's local bus can have, for the
// memory test to find: a data bit stuck at one word or on every word, two
// address lines tied or one stuck at 0, an access that fails from some call on.
class PlantedMemory final : public WordAccess
{
public:
    struct StuckBit
    {
        std::optional<uint64_t> offset; // none: the data line, on every word
        int bit = 0;
        int level = 0;
    };

    explicit PlantedMemory(uint64_t bytes)
        : m_cells(bytes / 2)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            m_cells[i] = static_cast<uint16_t>(0xA500 + i);
    }

    std::vector<StuckBit> stuckBits;
    uint64_t tiedLines = 0; // two address lines: both carry their AND
    uint64_t lowLines = 0; // address lines stuck at 0
    std::optional<uint64_t> failFromCall; // accesses from this one on fail
    uint64_t calls = 0;
    // A fault of one cell that only some patterns meet: the victim word's
    // bit 0 flips when it is written victimValue, or, with an aggressor,
    // when the aggressor word is written aggressorValue while the victim
    // holds victimValue. Without either value, byte writes to the byte at
    // victim are lost.
    struct Planted
    {
        uint64_t victim = 0;
        std::optional<uint16_t> victimValue;
        std::optional<uint64_t> aggressor;
        uint16_t aggressorValue = 0;
    };
    std::optional<Planted> planted;
    // Another program's write to some word after every so many of ours.
    std::optional<uint64_t> scribbleEvery;
    std::optional<uint64_t> failingWriteAt; // every write there fails
    std::optional<uint64_t> droppedWriteAt; // every write there is lost
    uint64_t writes = 0;

    std::optional<uint16_t> read(uint64_t offset) override
    {
        if (failing())
            return std::nullopt;
        uint16_t word = m_cells[cell(offset)];
        for (const StuckBit &stuck : stuckBits) {
            if (stuck.offset && *stuck.offset != offset)
                continue;
            const auto mask = static_cast<uint16_t>(1u << stuck.bit);
            word = static_cast<uint16_t>(stuck.level ? word | mask : word & ~mask);
        }
        return word;
    }

    bool write(uint64_t offset, uint16_t value) override
    {
        if (failing() || offset == failingWriteAt)
            return false;
        ++writes;
        if (offset != droppedWriteAt)
            m_cells[cell(offset)] = value;
        if (planted && planted->victimValue) {
            uint16_t &victim = m_cells[cell(planted->victim)];
            if (!planted->aggressor && offset == planted->victim && value == *planted->victimValue)
                victim ^= 1;
            if (planted->aggressor && offset == *planted->aggressor
                && value == planted->aggressorValue && victim == *planted->victimValue)
                victim ^= 1;
        }
        if (scribbleEvery && writes % *scribbleEvery == 0) {
            m_scribble = m_scribble * 6364136223846793005ull + 1442695040888963407ull;
            m_cells[(m_scribble >> 33) % m_cells.size()] = static_cast<uint16_t>(m_scribble >> 17);
        }
        return true;
    }

    std::optional<bool> writeByte(uint64_t offset, uint8_t value) override
    {
        if (failing())
            return false;
        if (planted && !planted->victimValue && !planted->aggressor && offset == planted->victim)
            return true;
        uint16_t &word = m_cells[cell(offset & ~uint64_t {1})];
        word = offset & 1 ? static_cast<uint16_t>((word & 0x00FF) | value << 8)
                          : static_cast<uint16_t>((word & 0xFF00) | value);
        return true;
    }

    std::string reason() const override { return "planted failure"; }

    // Every word as a read sees it.
    std::vector<uint16_t> readAll()
    {
        std::vector<uint16_t> words;
        for (uint64_t offset = 0; offset < 2 * m_cells.size(); offset += 2)
            words.push_back(read(offset).value_or(0));
        return words;
    }

private:
    bool failing() { return failFromCall && ++calls > *failFromCall; }

    std::size_t cell(uint64_t offset) const
    {
        if (tiedLines != 0 && (offset & tiedLines) != tiedLines)
            offset &= ~tiedLines;
        return (offset & ~lowLines) / 2;
    }

    std::vector<uint16_t> m_cells;
    uint64_t m_scribble = 1;
};
