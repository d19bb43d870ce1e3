#include "memorytest.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kCheckerboard = 0x5555;
constexpr uint16_t kLowByte = 0xA5;
constexpr uint16_t kHighByte = 0x5A;

// splitmix32-like mixing: each word's value follows from the seed and its
// offset alone, so that the read-back needs no copy of what was written.
uint16_t randomWord(uint32_t seed, uint64_t offset)
{
    uint32_t x
        = seed ^ static_cast<uint32_t>(offset * 0x9E3779B9u) ^ static_cast<uint32_t>(offset >> 32);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<uint16_t>(x);
}

// Accesses a pass makes per word, so that the bar moves with the time
// spent, whatever pass runs.
uint64_t accessesPerWord(TestPass pass)
{
    switch (pass) {
    case TestPass::WalkingOnes:
    case TestPass::WalkingZeros:
    case TestPass::BitFlip:
        return 32;
    case TestPass::MarchC:
        return 10;
    case TestPass::ByteLanes:
        return 8;
    default:
        return 2;
    }
}

class TestRun
{
public:
    TestRun(WordAccess &memory, TestRange range, const TestPlan &plan,
        const std::function<bool()> &stop,
        const std::function<void(const TestProgress &)> &progress,
        const std::function<bool(const std::vector<uint16_t> &)> &keep)
        : m_memory(memory)
        , m_range(range)
        , m_plan(plan)
        , m_stop(stop)
        , m_progress(progress)
        , m_keep(keep)
        , m_outcome(range)
    {
        for (TestPass pass : kAllPasses)
            m_roundAccesses += accessesPerWord(pass) * range.words();
    }

    TestOutcome run()
    {
        if (!save() || !m_keep(m_outcome.saved))
            return std::move(m_outcome);
        m_started = Clock::now();
        while (more()) {
            ++m_round;
            std::size_t ran = 0;
            for (TestPass pass : kAllPasses) {
                if (!runPass(pass))
                    break;
                ++ran;
                if (timeIsUp())
                    break;
            }
            if (ran < kAllPasses.size())
                break;
            ++m_outcome.roundsDone;
        }
        m_outcome.restore = restoreWords(m_memory, m_range.first, m_outcome.saved);
        return std::move(m_outcome);
    }

private:
    bool more() const
    {
        if (m_outcome.interrupted || m_outcome.accessFailure)
            return false;
        return m_plan.duration ? !timeIsUp() : m_round < m_plan.rounds;
    }

    bool timeIsUp() const
    {
        return m_plan.duration && Clock::now() - m_started >= *m_plan.duration;
    }

    bool save()
    {
        m_outcome.saved.reserve(m_range.words());
        for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2) {
            if (m_stop()) {
                m_outcome.interrupted = true;
                return false;
            }
            const std::optional<uint16_t> word = m_memory.read(offset);
            if (!word) {
                m_outcome.accessFailure = m_memory.reason();
                m_outcome.saved.clear();
                return false;
            }
            m_outcome.saved.push_back(*word);
        }
        return true;
    }

    void fault(TestPass pass, uint64_t offset, uint16_t written, uint16_t read)
    {
        ++m_outcome.faultCount;
        ++m_outcome.faultsByPass[static_cast<std::size_t>(pass)];
        if (m_outcome.faults.size() < kMostFaultsKept)
            m_outcome.faults.push_back({pass, offset, written, read, m_round});
    }

    // What was read; nothing when the test is to stop.
    std::optional<uint16_t> check(TestPass pass, uint64_t offset, uint16_t expected)
    {
        const std::optional<uint16_t> read = m_memory.read(offset);
        if (!read) {
            m_outcome.accessFailure = m_memory.reason();
            return std::nullopt;
        }
        m_outcome.evidence.record(pass, offset, expected, *read);
        if (*read != expected)
            fault(pass, offset, expected, *read);
        return read;
    }

    bool put(uint64_t offset, uint16_t value)
    {
        if (m_memory.write(offset, value))
            return true;
        m_outcome.accessFailure = m_memory.reason();
        return false;
    }

    // Between words: whether to go on, and the bar moved on by the word's
    // accesses.
    bool step(uint64_t accesses)
    {
        if (m_stop()) {
            m_outcome.interrupted = true;
            return false;
        }
        m_accesses += accesses;
        if (m_progress && ++m_sinceTold >= 64) {
            m_sinceTold = 0;
            tell();
        }
        return true;
    }

    void tell()
    {
        TestProgress progress;
        progress.round = m_round;
        progress.faults = m_outcome.faultCount;
        if (m_plan.duration) {
            const double spent = std::chrono::duration<double>(Clock::now() - m_started).count();
            progress.fraction
                = std::min(1.0, spent / std::chrono::duration<double>(*m_plan.duration).count());
        } else {
            progress.fraction = static_cast<double>(m_accesses)
                / static_cast<double>(m_roundAccesses * m_plan.rounds);
        }
        m_progress(progress);
    }

    uint64_t index(uint64_t offset) const { return (offset - m_range.first) / 2; }

    // Writes each word's pattern from first to last (or last to first),
    // then reads every word back in the same order.
    bool fillAndCheck(TestPass pass, bool descending = false)
    {
        const uint64_t words = m_range.words();
        for (uint64_t i = 0; i < words; ++i) {
            const uint64_t offset = m_range.first + 2 * (descending ? words - 1 - i : i);
            if (!put(offset, passPattern(pass, index(offset), offset, m_plan.seed)))
                return false;
        }
        for (uint64_t i = 0; i < words; ++i) {
            const uint64_t offset = m_range.first + 2 * (descending ? words - 1 - i : i);
            if (!step(2)
                || !check(pass, offset, passPattern(pass, index(offset), offset, m_plan.seed)))
                return false;
        }
        return true;
    }

    bool walking(TestPass pass)
    {
        for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2) {
            if (!step(32))
                return false;
            for (int bit = 0; bit < 16; ++bit) {
                const auto one = static_cast<uint16_t>(1u << bit);
                const auto pattern
                    = pass == TestPass::WalkingOnes ? one : static_cast<uint16_t>(~one);
                if (!put(offset, pattern) || !check(pass, offset, pattern))
                    return false;
            }
        }
        return true;
    }

    // For each bit, the bit alone and its inverse in turn down the window,
    // so that every word sits between two words of the opposite pattern.
    bool bitFlip()
    {
        for (int bit = 0; bit < 16; ++bit) {
            const auto one = static_cast<uint16_t>(1u << bit);
            const auto pattern = [&](uint64_t offset) {
                return index(offset) % 2 ? static_cast<uint16_t>(~one) : one;
            };
            for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2)
                if (!put(offset, pattern(offset)))
                    return false;
            for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2)
                if (!step(2) || !check(TestPass::BitFlip, offset, pattern(offset)))
                    return false;
        }
        return true;
    }

    // March C-: up w0; up (r0, w1); up (r1, w0); down (r0, w1); down (r1, w0);
    // up r0. A cell disturbed by a write to another, in either direction
    // and to either value, reads wrong in a later element.
    bool march()
    {
        constexpr uint16_t zero = 0x0000;
        constexpr uint16_t one = 0xFFFF;
        struct Element
        {
            bool down;
            std::optional<uint16_t> read;
            std::optional<uint16_t> write;
            uint64_t accesses() const { return (read ? 1 : 0) + (write ? 1 : 0); }
        };
        constexpr std::array<Element, 6> elements {Element {false, std::nullopt, zero},
            Element {false, zero, one}, Element {false, one, zero}, Element {true, zero, one},
            Element {true, one, zero}, Element {false, zero, std::nullopt}};
        const uint64_t words = m_range.words();
        for (std::size_t e = 0; e < elements.size(); ++e) {
            const Element &element = elements[e];
            for (uint64_t i = 0; i < words; ++i) {
                const uint64_t offset = m_range.first + 2 * (element.down ? words - 1 - i : i);
                if (!step(element.accesses()))
                    return false;
                if (element.read && !check(TestPass::MarchC, offset, *element.read))
                    return false;
                if (element.write && !put(offset, *element.write))
                    return false;
            }
        }
        return true;
    }

    // Each byte of each word written alone over a word of ones, the low
    // byte then the high one, and the word read back: a lane whose byte
    // enables or data lines fail loses its byte.
    bool byteLanes()
    {
        for (const auto &[low, high] :
            {std::pair {kLowByte, kHighByte}, std::pair {kHighByte, kLowByte}}) {
            for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2)
                if (!put(offset, 0xFFFF))
                    return false;
            for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2) {
                if (!step(4))
                    return false;
                for (const auto &[at, value] :
                    {std::pair {offset, low}, std::pair {offset + 1, high}}) {
                    const std::optional<bool> done
                        = m_memory.writeByte(at, static_cast<uint8_t>(value));
                    if (!done) {
                        m_outcome.byteLanesNotRun
                            = "the card library offers no byte access (PLX9052_WriteRegion)";
                        return true;
                    }
                    if (!*done) {
                        m_outcome.accessFailure = m_memory.reason();
                        return false;
                    }
                }
                const auto expected = static_cast<uint16_t>(high << 8 | low);
                const std::optional<uint16_t> read = check(TestPass::ByteLanes, offset, expected);
                if (!read)
                    return false;
                const auto lane = static_cast<std::size_t>(offset & 3);
                MemoryEvidence &evidence = m_outcome.evidence;
                ++evidence.byteWrites[lane];
                ++evidence.byteWrites[lane + 1];
                evidence.byteWritesLost[lane] += (*read & 0xFF) != low;
                evidence.byteWritesLost[lane + 1] += (*read >> 8) != high;
            }
        }
        return true;
    }

    bool runPass(TestPass pass)
    {
        switch (pass) {
        case TestPass::WalkingOnes:
        case TestPass::WalkingZeros:
            return walking(pass);
        case TestPass::BitFlip:
            return bitFlip();
        case TestPass::MarchC:
            return march();
        case TestPass::ByteLanes:
            return byteLanes();
        case TestPass::InverseOffset:
            return fillAndCheck(pass, true);
        default:
            return fillAndCheck(pass);
        }
    }

    WordAccess &m_memory;
    TestRange m_range;
    TestPlan m_plan;
    const std::function<bool()> &m_stop;
    const std::function<void(const TestProgress &)> &m_progress;
    const std::function<bool(const std::vector<uint16_t> &)> &m_keep;
    TestOutcome m_outcome;
    Clock::time_point m_started;
    uint64_t m_roundAccesses = 0;
    uint64_t m_accesses = 0;
    uint64_t m_sinceTold = 0;
    uint32_t m_round = 0;
};

} // namespace

const char *passName(TestPass pass)
{
    switch (pass) {
    case TestPass::WalkingOnes:
        return "walking ones";
    case TestPass::WalkingZeros:
        return "walking zeros";
    case TestPass::Checkerboard:
        return "checkerboard";
    case TestPass::InverseCheckerboard:
        return "inverse checkerboard";
    case TestPass::BitFlip:
        return "bit flip";
    case TestPass::OwnOffset:
        return "own offset";
    case TestPass::InverseOffset:
        return "inverse offset";
    case TestPass::MarchC:
        return "March C-";
    case TestPass::ByteLanes:
        return "byte lanes";
    case TestPass::Random:
        return "random";
    }
    return "";
}

uint16_t passPattern(TestPass pass, uint64_t wordIndex, uint64_t offset, uint32_t seed)
{
    switch (pass) {
    case TestPass::Checkerboard:
        return wordIndex % 2 ? static_cast<uint16_t>(~kCheckerboard) : kCheckerboard;
    case TestPass::InverseCheckerboard:
        return wordIndex % 2 ? kCheckerboard : static_cast<uint16_t>(~kCheckerboard);
    case TestPass::OwnOffset:
        return static_cast<uint16_t>(offset);
    case TestPass::InverseOffset:
        return static_cast<uint16_t>(~offset);
    case TestPass::Random:
        return randomWord(seed, offset);
    default:
        return 0;
    }
}

TestOutcome runMemoryTest(WordAccess &memory, TestRange range, const TestPlan &plan,
    const std::function<bool()> &stop, const std::function<void(const TestProgress &)> &progress,
    const std::function<bool(const std::vector<uint16_t> &saved)> &keep)
{
    return TestRun(memory, range, plan, stop, progress, keep).run();
}
