#include "memoryevidence.h"

MemoryEvidence::MemoryEvidence(TestRange range)
    : m_range(range)
    , m_data(range.words())
    , m_passes(range.words())
    , m_addressWords(range.words())
{ }

void MemoryEvidence::record(TestPass pass, uint64_t offset, uint16_t written, uint16_t read)
{
    if (m_reads++ == 0)
        m_firstRead = read;
    else if (read != m_firstRead)
        m_varied = true;
    if (read == written)
        return;
    const std::size_t word = (offset - m_range.first) / 2;
    m_passes[word] |= passBit(pass);
    if (readsRightAfterWriting(pass)) {
        m_data[word].readHigh |= static_cast<uint16_t>(read & ~written);
        m_data[word].readLow |= static_cast<uint16_t>(written & ~read);
        return;
    }
    if ((pass != TestPass::OwnOffset && pass != TestPass::InverseOffset) || m_data[word].faulty())
        return;
    // The word read holds another word's offset (or its inverse): the
    // two reach one cell. Its place above the low 16 bits is the fault's,
    // which the pattern cannot tell.
    const auto named = static_cast<uint16_t>(pass == TestPass::OwnOffset ? read : ~read);
    const uint64_t other = (offset & ~uint64_t {0xFFFF}) | named;
    if (!m_addressWords[word]) {
        m_addressWords[word] = true;
        ++m_address.words;
    }
    if (other % 2 != 0 || other < m_range.first || other > m_range.last || other == offset
        || m_data[(other - m_range.first) / 2].faulty()) {
        ++m_address.unexplained;
        return;
    }
    m_address.lines |= other ^ offset;
}
