#pragma once

#include "eepromimage.h"
#include "output.h"

#include <optional>
#include <string>
#include <vector>

// An EEPROM image as eeprom read shows it: each word with what it loads,
// the identity it gives the card, the registers it loads and their
// findings for a card counted by these IDs.
void printImage(Output &output, const EepromWords &words, int32_t vendorId, int32_t deviceId);

// The image in the file at path; nothing, the reason told, when it cannot
// be read or is no image.
std::optional<EepromWords> readImageFile(const std::string &path, Output &output);

// "words 00, 01 and 0B"
std::string wordList(const std::vector<int> &words);
