#include "memorytest.h"

#include <array>

namespace {

constexpr std::array kPasses {TestPass::WalkingOnes, TestPass::WalkingZeros, TestPass::OwnOffset,
    TestPass::InverseOffset, TestPass::Random};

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

bool writesWholeWindowFirst(TestPass pass)
{
    return pass != TestPass::WalkingOnes && pass != TestPass::WalkingZeros;
}

class TestRun
{
public:
    TestRun(WordAccess &memory, TestRange range, uint32_t seed, const std::function<bool()> &stop,
        const std::function<void(uint64_t, uint64_t)> &progress,
        const std::function<bool(const std::vector<uint16_t> &)> &keep)
        : m_memory(memory)
        , m_range(range)
        , m_seed(seed)
        , m_stop(stop)
        , m_progress(progress)
        , m_keep(keep)
        , m_total(range.words() * kPasses.size())
    { }

    TestOutcome run()
    {
        if (!save() || !m_keep(m_outcome.saved))
            return std::move(m_outcome);
        for (TestPass pass : kPasses)
            if (!runPass(pass))
                break;
        m_outcome.restore = restoreWords(m_memory, m_range.first, m_outcome.saved);
        return std::move(m_outcome);
    }

private:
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
        if (m_outcome.faults.size() < kMostFaultsKept)
            m_outcome.faults.push_back({pass, offset, written, read});
    }

    // False when the test is to stop.
    bool check(TestPass pass, uint64_t offset, uint16_t written)
    {
        const std::optional<uint16_t> read = m_memory.read(offset);
        if (!read) {
            m_outcome.accessFailure = m_memory.reason();
            return false;
        }
        if (*read != written)
            fault(pass, offset, written, *read);
        return true;
    }

    bool put(uint64_t offset, uint16_t value)
    {
        if (m_memory.write(offset, value))
            return true;
        m_outcome.accessFailure = m_memory.reason();
        return false;
    }

    bool between()
    {
        if (m_stop()) {
            m_outcome.interrupted = true;
            return false;
        }
        return true;
    }

    bool runPass(TestPass pass)
    {
        const bool fillFirst = writesWholeWindowFirst(pass);
        if (fillFirst) {
            for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2)
                if (!between() || !put(offset, passPatterns(pass, offset, m_seed).front()))
                    return false;
        }
        for (uint64_t offset = m_range.first; offset <= m_range.last; offset += 2) {
            if (!between())
                return false;
            for (uint16_t pattern : passPatterns(pass, offset, m_seed))
                if ((!fillFirst && !put(offset, pattern)) || !check(pass, offset, pattern))
                    return false;
            ++m_done;
            if (m_progress)
                m_progress(m_done, m_total);
        }
        return true;
    }

    WordAccess &m_memory;
    TestRange m_range;
    uint32_t m_seed;
    const std::function<bool()> &m_stop;
    const std::function<void(uint64_t, uint64_t)> &m_progress;
    const std::function<bool(const std::vector<uint16_t> &)> &m_keep;
    uint64_t m_total;
    uint64_t m_done = 0;
    TestOutcome m_outcome;
};

} // namespace

const char *passName(TestPass pass)
{
    switch (pass) {
    case TestPass::WalkingOnes:
        return "walking ones";
    case TestPass::WalkingZeros:
        return "walking zeros";
    case TestPass::OwnOffset:
        return "own offset";
    case TestPass::InverseOffset:
        return "inverse offset";
    case TestPass::Random:
        return "random";
    }
    return "";
}

std::vector<uint16_t> passPatterns(TestPass pass, uint64_t offset, uint32_t seed)
{
    std::vector<uint16_t> patterns;
    switch (pass) {
    case TestPass::WalkingOnes:
    case TestPass::WalkingZeros:
        for (int bit = 0; bit < 16; ++bit) {
            const auto one = static_cast<uint16_t>(1u << bit);
            patterns.push_back(pass == TestPass::WalkingOnes ? one : static_cast<uint16_t>(~one));
        }
        break;
    case TestPass::OwnOffset:
        patterns.push_back(static_cast<uint16_t>(offset));
        break;
    case TestPass::InverseOffset:
        patterns.push_back(static_cast<uint16_t>(~offset));
        break;
    case TestPass::Random:
        patterns.push_back(randomWord(seed, offset));
        break;
    }
    return patterns;
}

TestOutcome runMemoryTest(WordAccess &memory, TestRange range, uint32_t seed,
    const std::function<bool()> &stop,
    const std::function<void(uint64_t done, uint64_t total)> &progress,
    const std::function<bool(const std::vector<uint16_t> &saved)> &keep)
{
    return TestRun(memory, range, seed, stop, progress, keep).run();
}
