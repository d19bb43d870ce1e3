#pragma once

#include "journal.h"
#include "output.h"
#include "wordaccess.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// The journal of one test on the command line: where it goes, what an
// earlier test left there, and the window's words kept in it before the
// first write.
class JournalKeeper
{
public:
    // path: --backup's, else the card's file in the user's state folder.
    JournalKeeper(std::optional<std::filesystem::path> path, Journal card)
        : m_path(std::move(path))
        , m_journal(std::move(card))
    { }

    const std::optional<std::filesystem::path> &path() const { return m_path; }

    // Whether the test may go on: no file at the path, or a journal of this
    // card's region that an earlier test left and that has now been put
    // back through memory, which on a terminal the user is offered first.
    // Else says why on err and what to do.
    bool clear(WordAccess &memory, Output &output, std::FILE *err);

    // Keeps the saved words; says where on err. False, with the reason on err,
    // when they are not safe on disk.
    bool keep(uint64_t first, const std::vector<uint16_t> &saved, std::FILE *err);

    // After a restore: removes the journal when every word went back, else
    // leaves it and says how to put it back.
    void finish(bool complete, std::FILE *err);

private:
    std::optional<std::filesystem::path> m_path;
    Journal m_journal;
    bool m_kept = false;
};
