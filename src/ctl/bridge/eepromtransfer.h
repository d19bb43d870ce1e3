#pragma once

#include "eepromimage.h"
#include "microwire.h"

#include <optional>
#include <string>
#include <vector>

struct EepromContents
{
    std::optional<EepromWords> words;
    bool absent = false; // no part answered
    std::string error; // when there are no words
};

// Every word, after a check that a part answers at all.
EepromContents readEeprom(Microwire &wire);

// Writes the words of image that differ from old, between write enable and
// disable, then reads every word back.
struct EepromWriteOutcome
{
    std::vector<int> written; // the words whose write completed, in order
    std::optional<int> failedWord; // the word whose write failed
    std::optional<EepromWords> readBack; // none when the read back failed
    std::string error;
    bool done(const EepromWords &image) const
    {
        return !failedWord && error.empty() && readBack && *readBack == image;
    }
};

EepromWriteOutcome writeEeprom(Microwire &wire, const EepromWords &old, const EepromWords &image);

// The words at which two images differ.
std::vector<int> differingWords(const EepromWords &a, const EepromWords &b);
