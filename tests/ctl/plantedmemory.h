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
};
