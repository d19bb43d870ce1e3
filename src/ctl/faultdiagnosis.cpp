#include "faultdiagnosis.h"

#include "numbers.h"

#include <array>
#include <bit>

namespace {

constexpr std::size_t kFewCells = 8;

std::string lineList(uint64_t lines)
{
    std::vector<int> numbers;
    for (int line = 0; line < 64; ++line)
        if (lines >> line & 1)
            numbers.push_back(line);
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i + 1 == numbers.size() ? " and " : ", ";
        text += "A" + std::to_string(numbers[i]);
    }
    return text;
}

std::string wordCount(uint64_t words)
{
    return std::to_string(words) + (words == 1 ? " word" : " words");
}

// The words a bit position of a lane is on: every word of the window on a
// 16-bit bus, or one half of the words on a 32-bit bus.
enum class Lanes { Every, LowHalf, HighHalf };

struct LaneWords
{
    Lanes lanes;
    // Which words of the window the lanes carry.
    bool carries(uint64_t offset) const
    {
        return lanes == Lanes::Every || ((offset & 2) != 0) == (lanes == Lanes::HighHalf);
    }
    // Data line of bit 0-15 of a word these lanes carry.
    int line(int bit) const { return lanes == Lanes::HighHalf ? bit + 16 : bit; }
    // Byte lane of the word's byte 0 or 1.
    int lane(int byte) const { return lanes == Lanes::HighHalf ? byte + 2 : byte; }
    std::string where() const
    {
        return lanes == Lanes::Every  ? ""
            : lanes == Lanes::LowHalf ? ", the words at multiples of 4 on a 32-bit local bus"
                                      : ", the words 2 past multiples of 4 on a 32-bit local bus";
    }
};

// Bits that read one level in every word the lanes carry, whatever was
// written: for each, the level.
struct StuckLines
{
    uint16_t high = 0;
    uint16_t low = 0;
    uint64_t words = 0;
};

StuckLines stuckOn(const MemoryEvidence &evidence, const LaneWords &lanes)
{
    StuckLines stuck {0xFFFF, 0xFFFF, 0};
    const TestRange range = evidence.range();
    for (std::size_t i = 0; i < evidence.words(); ++i) {
        if (!lanes.carries(range.first + 2 * i))
            continue;
        const MemoryEvidence::DataBits &bits = evidence.dataBits(i);
        stuck.high &= static_cast<uint16_t>(bits.readHigh & ~bits.readLow);
        stuck.low &= static_cast<uint16_t>(bits.readLow & ~bits.readHigh);
        ++stuck.words;
    }
    if (stuck.words < 2)
        return {};
    return stuck;
}

class Diagnosis
{
public:
    explicit Diagnosis(const MemoryEvidence &evidence)
        : m_evidence(evidence)
        , m_explainedBits(evidence.words())
    { }

    std::vector<std::string> run(const BridgeAnswer &bridge)
    {
        bool any = false;
        for (std::size_t i = 0; i < m_evidence.words(); ++i)
            any = any || m_evidence.passesFaulting(i) != 0;
        if (!any)
            return {};
        if (const std::optional<uint16_t> only = m_evidence.onlyValueRead())
            return {silence(*only, bridge)};
        dataLines();
        addressLines();
        cells();
        return m_suspects;
    }

private:
    std::string silence(uint16_t value, const BridgeAnswer &bridge) const
    {
        const std::string reads
            = "every read of the window gave " + hexText(value, 4) + " whatever was written";
        if (!bridge.asked)
            return "nothing answers in the window: " + reads;
        if (!bridge.word || *bridge.word == value)
            return "nothing answers: " + reads + ", and the bridge's own registers "
                + (bridge.word ? "read " + hexText(*bridge.word, 4) + " too" : "do not answer");
        return "no RAM behind a working bridge: " + reads
            + ", while the bridge's registers answer (the space's range register, region 0 offset "
            + hexText(bridge.offset) + ", reads " + hexText(*bridge.word, 4) + ")";
    }

    void explain(const LaneWords &lanes, uint16_t bits)
    {
        const TestRange range = m_evidence.range();
        for (std::size_t i = 0; i < m_evidence.words(); ++i)
            if (lanes.carries(range.first + 2 * i))
                m_explainedBits[i] |= bits;
    }

    // Whole bytes first (a dead lane), then single lines.
    void dataLines()
    {
        StuckLines every = stuckOn(m_evidence, {Lanes::Every});
        std::vector<std::pair<LaneWords, StuckLines>> buses {{{Lanes::Every}, every}};
        if ((every.high | every.low) != 0xFFFF)
            for (Lanes half : {Lanes::LowHalf, Lanes::HighHalf})
                buses.emplace_back(LaneWords {half}, stuckOn(m_evidence, {half}));
        for (auto &[lanes, stuck] : buses) {
            for (int byte = 0; byte < 2; ++byte) {
                const auto mask = static_cast<uint16_t>(0xFF << (8 * byte));
                for (const bool high : {true, false}) {
                    if (((high ? stuck.high : stuck.low) & mask) != mask)
                        continue;
                    const int lane = lanes.lane(byte);
                    m_suspects.push_back("byte lane " + std::to_string(lane) + " dead (D"
                        + std::to_string(lanes.line(8 * byte)) + "-D"
                        + std::to_string(lanes.line(8 * byte + 7)) + lanes.where()
                        + "): its byte read " + (high ? "FF" : "00")
                        + " whatever was written, in all " + wordCount(stuck.words)
                        + byteLaneEvidence(lane));
                    explain(lanes, mask);
                    (high ? stuck.high : stuck.low) &= static_cast<uint16_t>(~mask);
                }
            }
            for (int bit = 0; bit < 16; ++bit) {
                const bool high = stuck.high >> bit & 1;
                if (!high && !(stuck.low >> bit & 1))
                    continue;
                m_suspects.push_back("data line D" + std::to_string(lanes.line(bit)) + " stuck at "
                    + (high ? "1" : "0")
                    + (lanes.lanes == Lanes::Every ? "" : " (" + lanes.where().substr(2) + ")")
                    + ": wrong that way in all " + wordCount(stuck.words) + ", right in none");
                explain(lanes, static_cast<uint16_t>(1u << bit));
            }
        }
    }

    std::string byteLaneEvidence(int lane) const
    {
        const auto index = static_cast<std::size_t>(lane);
        if (m_evidence.byteWrites[index] == 0)
            return "";
        return "; " + std::to_string(m_evidence.byteWritesLost[index]) + " of its "
            + std::to_string(m_evidence.byteWrites[index]) + " byte writes did not read back";
    }

    void addressLines()
    {
        const MemoryEvidence::AddressFaults &address = m_evidence.addressFaults();
        if (address.words == 0 || address.unexplained != 0 || address.lines == 0
            || std::popcount(address.lines) > 3)
            return;
        const int count = std::popcount(address.lines);
        const std::string lines = lineList(address.lines);
        const std::string evidence = ": " + wordCount(address.words)
            + " read a word that differs from them in "
            + (count == 1        ? lines
                    : count == 2 ? lines.substr(0, lines.find(" and ")) + ", "
                        + lines.substr(lines.find(" and ") + 5) + " or both"
                                 : "some of " + lines);
        // Shorted lines carry the AND of the two, so a word with both set
        // reaches its own cell; lines stuck take that word elsewhere too.
        bool bothSet = false;
        const TestRange range = m_evidence.range();
        for (std::size_t i = 0; i < m_evidence.words(); ++i)
            bothSet = bothSet
                || (m_evidence.addressFaulty(i)
                    && ((range.first + 2 * i) & address.lines) == address.lines);
        if (count == 1)
            m_suspects.push_back("address line " + lineList(address.lines) + " stuck" + evidence);
        else if (count == 2 && !bothSet)
            m_suspects.push_back("address lines " + lineList(address.lines) + " shorted" + evidence
                + ", never one with both set");
        else if (count == 2)
            m_suspects.push_back("address lines " + lineList(address.lines) + " stuck" + evidence);
        else
            m_suspects.push_back(
                "address lines " + lineList(address.lines) + " stuck or shorted" + evidence);
        m_addressNamed = true;
    }

    std::string passList(uint32_t passes) const
    {
        std::string text;
        for (TestPass pass : kAllPasses) {
            if (!(passes & passBit(pass)))
                continue;
            if (!text.empty())
                text += ", ";
            text += passName(pass);
        }
        return text;
    }

    std::string cellText(std::size_t word) const
    {
        const MemoryEvidence::DataBits &bits = m_evidence.dataBits(word);
        const auto left
            = static_cast<uint16_t>((bits.readHigh | bits.readLow) & ~m_explainedBits[word]);
        std::string text;
        for (int bit = 0; bit < 16; ++bit) {
            if (!(left >> bit & 1))
                continue;
            const bool high = bits.readHigh >> bit & 1;
            const bool low = bits.readLow >> bit & 1;
            text += (text.empty() ? "" : ", ") + ("D" + std::to_string(bit))
                + (high && low ? " unreliable"
                        : high ? " stuck at 1"
                               : " stuck at 0");
        }
        if (text.empty())
            text = "wrong in " + passList(m_evidence.passesFaulting(word))
                + " alone, a cell disturbed by writes to others";
        return text;
    }

    void cells()
    {
        // A word with data faults that the lines leave unexplained is a bad
        // cell; one whose data bits are sound is explained by address lines
        // that tie it to another, or else is a cell other writes disturb.
        std::vector<std::size_t> left;
        for (std::size_t i = 0; i < m_evidence.words(); ++i) {
            if (m_evidence.passesFaulting(i) == 0)
                continue;
            const MemoryEvidence::DataBits &bits = m_evidence.dataBits(i);
            const bool explained = bits.faulty()
                ? ((bits.readHigh | bits.readLow) & ~m_explainedBits[i]) == 0
                : m_addressNamed && m_evidence.addressFaulty(i);
            if (!explained)
                left.push_back(i);
        }
        if (left.empty())
            return;
        if (left.size() > kFewCells) {
            m_suspects.push_back("faults in " + wordCount(left.size())
                + " that no data line, byte lane, address line or few bad cells explain");
            return;
        }
        const uint64_t first = m_evidence.range().first;
        for (std::size_t word : left)
            m_suspects.push_back(
                "bad cell at offset " + hexText(first + 2 * word) + ": " + cellText(word));
    }

    const MemoryEvidence &m_evidence;
    std::vector<uint16_t> m_explainedBits;
    std::vector<std::string> m_suspects;
    bool m_addressNamed = false;
};

} // namespace

std::vector<std::string> diagnoseFaults(const MemoryEvidence &evidence, const BridgeAnswer &bridge)
{
    return Diagnosis(evidence).run(bridge);
}
