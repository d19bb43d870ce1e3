#pragma once

#include "wordaccess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A word that did not go back, and why.
struct WordNotRestored
{
    uint64_t offset = 0;
    uint16_t wanted = 0;
    std::optional<uint16_t> read; // what the read-back found, when it read
    std::string reason;
};

struct RestoreOutcome
{
    uint64_t words = 0;
    std::vector<WordNotRestored> failed;
    bool complete() const { return failed.empty(); }
};

// Writes every word back from offset first on and reads each back; a word
// that fails is kept with its reason and the rest go on, so one glitch
// costs one word.
RestoreOutcome restoreWords(WordAccess &memory, uint64_t first, const std::vector<uint16_t> &words);

// "14 of 128 words not put back" and so on, one line per word after.
std::vector<std::string> restoreLines(const RestoreOutcome &outcome);
