#pragma once

#include "testpass.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct TestRange
{
    uint64_t first = 0;
    uint64_t last = 0; // the last word's offset
    uint64_t words() const { return (last - first) / 2 + 1; }
};

// What every read of a memory test showed, gathered as it runs, so that the
// diagnosis weighs all of it and not only the faults kept for the report.
class MemoryEvidence
{
public:
    explicit MemoryEvidence(TestRange range);

    void record(TestPass pass, uint64_t offset, uint16_t written, uint16_t read);

    // Per word, from the passes that read a word right after writing it
    // (walking ones and zeros, the byte lanes): bits read 1 where 0 was
    // written, and 0 where 1 was. Neighbours cannot have overwritten them.
    struct DataBits
    {
        uint16_t readHigh = 0;
        uint16_t readLow = 0;
        bool faulty() const { return (readHigh | readLow) != 0; }
    };
    const DataBits &dataBits(std::size_t word) const { return m_data[word]; }
    // The passes (a bit per TestPass) that found the word wrong.
    uint32_t passesFaulting(std::size_t word) const { return m_passes[word]; }
    std::size_t words() const { return m_data.size(); }
    TestRange range() const { return m_range; }

    // Every read gave this one value, whatever was written; nothing when
    // reads differed or there were none.
    std::optional<uint16_t> onlyValueRead() const
    {
        return m_reads > 0 && !m_varied ? std::optional<uint16_t>(m_firstRead) : std::nullopt;
    }

    // The passes of offsets: words that read another word's offset, which
    // reached them through the address lines they differ in.
    struct AddressFaults
    {
        uint64_t lines = 0; // every line seen tying two words
        uint64_t unexplained = 0; // words whose value names no word of the window
        uint64_t words = 0;
    };
    const AddressFaults &addressFaults() const { return m_address; }
    bool addressFaulty(std::size_t word) const { return m_addressWords[word]; }

    // Byte writes per lane (0-3, the byte offset's low two bits) and how
    // many of them did not read back.
    std::array<uint64_t, 4> byteWrites {};
    std::array<uint64_t, 4> byteWritesLost {};

private:
    TestRange m_range;
    std::vector<DataBits> m_data;
    std::vector<uint32_t> m_passes;
    std::vector<bool> m_addressWords;
    AddressFaults m_address;
    uint64_t m_reads = 0;
    uint16_t m_firstRead = 0;
    bool m_varied = false;
};
