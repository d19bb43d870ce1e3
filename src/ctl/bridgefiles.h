#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The files and clock the EEPROM commands use.

// The whole of a file a person wrote, up to maxBytes; nothing, with error
// set, when it cannot be read or is longer.
std::optional<std::string> readSmallFile(
    const std::string &path, std::size_t maxBytes, std::string &error);
// text into path; with exclusive, never over a file already there.
bool writeTextFile(
    const std::string &path, const std::string &text, bool exclusive, std::string &error);
// "eeprom-0000-03-00.0-20270105T024600Z.txt": the card's address and the
// time, in the current folder.
std::string backupFileName(const std::string &address);
uint64_t steadyMilliseconds();

// On a terminal the user answers question; elsewhere --yes has answered it.
// Nothing when neither: refusal tells what to give.
std::optional<bool> confirmed(
    bool yes, const std::string &question, const std::string &refusal, std::FILE *err);
