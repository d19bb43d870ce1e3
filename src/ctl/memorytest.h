#pragma once

#include "memoryevidence.h"
#include "memoryrestore.h"
#include "testpass.h"
#include "wordaccess.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Fault
{
    TestPass pass = TestPass::WalkingOnes;
    uint64_t offset = 0;
    uint16_t written = 0;
    uint16_t read = 0;
    uint32_t round = 1;
    uint16_t bits() const { return static_cast<uint16_t>(written ^ read); }
};

// How long a test goes on: rounds of every pass, or as many rounds as fit
// in duration (the round under way at the end stops between two passes).
struct TestPlan
{
    uint32_t seed = 1;
    uint32_t rounds = 1;
    std::optional<std::chrono::milliseconds> duration;
};

struct TestProgress
{
    double fraction = 0; // of the whole test, in accesses or in time
    uint32_t round = 1;
    uint64_t faults = 0;
};

struct TestOutcome
{
    explicit TestOutcome(TestRange range)
        : evidence(range)
    { }

    std::vector<Fault> faults; // the first kMostFaultsKept
    uint64_t faultCount = 0;
    std::array<uint64_t, kAllPasses.size()> faultsByPass {};
    uint32_t roundsDone = 0;
    bool interrupted = false;
    std::optional<std::string> accessFailure; // the test stopped on it
    // Why the byte lanes were not tested; nothing when they were.
    std::optional<std::string> byteLanesNotRun;
    MemoryEvidence evidence;
    // The window as it was; nothing when reading it failed before any write.
    std::vector<uint16_t> saved;
    // How putting saved back went; nothing when no word was written.
    std::optional<RestoreOutcome> restore;
};

inline constexpr std::size_t kMostFaultsKept = 10000;

// The patterns a pass writes into the word at offset, for the passes that
// write one a word; Random is reproducible from the seed.
uint16_t passPattern(TestPass pass, uint64_t wordIndex, uint64_t offset, uint32_t seed);

// Saves the window, hands the saved words to keep, and only when keep has
// kept them safe (returns true) runs the passes over it and puts the saved
// words back, also when stopped. stop is asked between words; progress is
// told as the test goes.
TestOutcome runMemoryTest(WordAccess &memory, TestRange range, const TestPlan &plan,
    const std::function<bool()> &stop, const std::function<void(const TestProgress &)> &progress,
    const std::function<bool(const std::vector<uint16_t> &saved)> &keep);
