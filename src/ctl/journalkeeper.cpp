#include "journalkeeper.h"

#include "numbers.h"
#include "restorereport.h"

#include <system_error>
#include <unistd.h>

namespace {

std::string windowText(const Journal &journal)
{
    return "words " + hexText(journal.first) + " to " + hexText(journal.last()) + " of region "
        + std::to_string(journal.region);
}

bool userSaysYes(std::FILE *err, const char *question)
{
    if (isatty(STDIN_FILENO) != 1)
        return false;
    std::fprintf(err, "%s [y/N] ", question);
    std::fflush(err);
    char answer[16] = {};
    return std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y');
}

} // namespace

bool JournalKeeper::clear(WordAccess &memory, Output &output, std::FILE *err)
{
    if (!m_path) {
        std::fputs(
            "tarnwellctl: no home folder for the window's contents: give --backup FILE\n", err);
        return false;
    }
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(*m_path, error))) {
        if (!error || error == std::errc::no_such_file_or_directory)
            return true;
        std::fprintf(
            err, "tarnwellctl: cannot look at %s: %s\n", m_path->c_str(), error.message().c_str());
        return false;
    }
    std::string reason;
    const std::optional<Journal> left = readJournal(*m_path, reason);
    if (!left || left->address != m_journal.address || left->identity != m_journal.identity
        || left->region != m_journal.region) {
        std::fprintf(err, "tarnwellctl: %s is there already and is not replaced%s%s\n",
            m_path->c_str(), left ? ": it holds another card's window" : "",
            left ? "" : (": " + reason).c_str());
        return false;
    }
    std::fprintf(err,
        "tarnwellctl: a test of this card that did not end left the contents of its %s in %s\n",
        windowText(*left).c_str(), m_path->c_str());
    if (!userSaysYes(err, "Put them back now?")) {
        std::fprintf(
            err, "tarnwellctl: put them back first: tarnwellctl restore %s\n", m_path->c_str());
        return false;
    }
    const RestoreOutcome outcome = restoreWords(memory, left->first, left->words);
    printWordsNotRestored(outcome, output);
    if (!outcome.complete()) {
        std::fprintf(err, "tarnwellctl: %zu of %llu words did not go back; %s is kept\n",
            outcome.failed.size(), static_cast<unsigned long long>(outcome.words), m_path->c_str());
        return false;
    }
    if (const std::string failure = removeJournal(*m_path); !failure.empty()) {
        std::fprintf(err, "tarnwellctl: contents put back, but %s\n", failure.c_str());
        return false;
    }
    std::fputs("tarnwellctl: contents put back\n", err);
    return true;
}

bool JournalKeeper::keep(uint64_t first, const std::vector<uint16_t> &saved, std::FILE *err)
{
    m_journal.first = first;
    m_journal.words = saved;
    if (const std::string failure = writeJournal(*m_path, m_journal); !failure.empty()) {
        std::fprintf(err, "tarnwellctl: nothing written: %s\n", failure.c_str());
        return false;
    }
    m_kept = true;
    std::fprintf(err, "tarnwellctl: the window's contents are kept in %s until they are back\n",
        m_path->c_str());
    return true;
}

void JournalKeeper::finish(bool complete, std::FILE *err)
{
    if (!m_kept)
        return;
    if (!complete) {
        std::fprintf(err, "tarnwellctl: the window's contents stay in %s: tarnwellctl restore %s\n",
            m_path->c_str(), m_path->c_str());
        return;
    }
    if (const std::string failure = removeJournal(*m_path); !failure.empty())
        std::fprintf(err, "tarnwellctl: %s\n", failure.c_str());
}
