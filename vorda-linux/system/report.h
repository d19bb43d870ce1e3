#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Our lines on stderr, one per failure, so that a user learns why a card
// could not be opened or reached: "libvorda: <device>: <text>".
void report(std::string_view device, std::string_view text);

// The words for an errno value or one of failurecodes.h's reasons for a file.
std::string errorText(int errorNumber);

// "libvorda: <device>: <action> <path>: <reason from errorNumber>"
void reportSystemError(std::string_view device, std::string_view action,
    const std::filesystem::path &path, int errorNumber);

// "see <the installed administrator's guide>, "<section>"", for the advice at
// the end of a reason.
std::string guideSection(std::string_view section);
