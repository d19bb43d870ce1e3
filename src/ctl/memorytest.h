#pragma once

#include "memoryrestore.h"
#include "wordaccess.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The passes of the memory test, in the order they run. The walking passes
// write and read back each word in turn, so they see data bits; the others
// fill the whole window before reading it back, so a word that another one
// overwrote shows which address lines tie them.
enum class TestPass { WalkingOnes, WalkingZeros, OwnOffset, InverseOffset, Random };

const char *passName(TestPass pass);

// The patterns a pass writes into the word at offset: sixteen for the
// walking passes (one bit set, or one clear), one for the others. Own
// offset is the offset's low 16 bits; Random is reproducible from the seed.
std::vector<uint16_t> passPatterns(TestPass pass, uint64_t offset, uint32_t seed);

struct Fault
{
    TestPass pass = TestPass::WalkingOnes;
    uint64_t offset = 0;
    uint16_t written = 0;
    uint16_t read = 0;
    uint16_t bits() const { return static_cast<uint16_t>(written ^ read); }
};

struct TestRange
{
    uint64_t first = 0;
    uint64_t last = 0; // the last word's offset
    uint64_t words() const { return (last - first) / 2 + 1; }
};

struct TestOutcome
{
    std::vector<Fault> faults; // the first kMostFaultsKept
    uint64_t faultCount = 0;
    bool interrupted = false;
    std::optional<std::string> accessFailure; // the test stopped on it
    // The window as it was; nothing when reading it failed before any write.
    std::vector<uint16_t> saved;
    // How putting saved back went; nothing when no word was written.
    std::optional<RestoreOutcome> restore;
};

inline constexpr std::size_t kMostFaultsKept = 10000;

// Saves the window, hands the saved words to keep, and only when keep has
// kept them safe (returns true) runs every pass over it and puts the saved
// words back, also when stopped. stop is asked between words; progress gets
// the words done and the words to do, across all passes.
TestOutcome runMemoryTest(WordAccess &memory, TestRange range, uint32_t seed,
    const std::function<bool()> &stop,
    const std::function<void(uint64_t done, uint64_t total)> &progress,
    const std::function<bool(const std::vector<uint16_t> &saved)> &keep);
