#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The contents of a window as they were before a memory test wrote to it,
// kept on disk so that they can be put back whatever ends the test: the card
// by its address and what sets it apart from another card at that address,
// the region and the words from offset first on.
struct Journal
{
    std::string address;
    std::string identity; // "10b5:9050 subsystem 10b5:2905 revision 02"
    int region = 3;
    uint64_t first = 0;
    std::vector<uint16_t> words;

    uint64_t last() const { return first + 2 * (words.size() - 1); }
};

// The journal as its file holds it: lines of text a person can read, with
// a last line "end" that tells a whole file from one cut short.
std::string journalText(const Journal &journal);
// Nothing, with error set to what is wrong, for a text that is not a whole
// journal.
std::optional<Journal> parseJournal(const std::string &text, std::string &error);

// Writes the journal to path and syncs it and its folder before returning,
// so that it survives a crash or a power cut from then on. Never replaces a
// file already at path. Empty on success, else the reason naming the path.
std::string writeJournal(const std::filesystem::path &path, const Journal &journal);
std::optional<Journal> readJournal(const std::filesystem::path &path, std::string &error);
// Removes the journal and syncs its folder; empty on success, else the reason.
std::string removeJournal(const std::filesystem::path &path);

// Where a test keeps the window's contents when not told: the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state, ~ from $HOME or the
// password database), tarnwell/, one file per
// card and region, so that a test finds the journal an earlier one left.
// Nothing when none of them gives a folder.
std::optional<std::filesystem::path> defaultJournalPath(const std::string &address, int region);

// What sets a card apart from another at the same address: its IDs, and its
// subsystem and revision where the library tells them.
std::string cardIdentity(
    int32_t vendorId, int32_t deviceId, const std::string &subsystem, const std::string &revision);
// The vendor and device IDs at the start of an identity.
std::optional<std::pair<int32_t, int32_t>> identityIds(const std::string &identity);
