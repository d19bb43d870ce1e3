#include "journal.h"

#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char *kHeading = "tarnwell memory test journal";
constexpr std::size_t kWordsPerLine = 16;

std::string systemError(const std::string &action, const std::filesystem::path &path, int error)
{
    return action + " " + path.native() + ": " + std::strerror(error);
}

// RAII for a descriptor of our own.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // The close's own error, which is where some file systems tell a lost write.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

std::string syncFolder(const std::filesystem::path &folder)
{
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return systemError("cannot open", folder, errno);
    if (fsync(dir.get()) != 0)
        return systemError("cannot sync", folder, errno);
    return {};
}

std::filesystem::path folderOf(const std::filesystem::path &path)
{
    const std::filesystem::path folder = path.parent_path();
    return folder.empty() ? "." : folder;
}

bool hexWord(const std::string &text, uint16_t &word)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                                               : -1;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    word = static_cast<uint16_t>(value);
    return true;
}

// The value after "name " on the line, or nothing.
std::optional<std::string> field(std::istream &in, const std::string &name)
{
    std::string line;
    if (!std::getline(in, line) || line.rfind(name + " ", 0) != 0)
        return std::nullopt;
    return line.substr(name.size() + 1);
}

std::optional<uint64_t> hexNumber(const std::optional<std::string> &text)
{
    if (!text || text->empty() || text->size() > 16)
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 16);
    if (errno != 0 || *end != '\0' || (*text)[0] == '-' || (*text)[0] == '+')
        return std::nullopt;
    return value;
}

} // namespace

std::string journalText(const Journal &journal)
{
    std::string text = std::string(kHeading) + "\ncard " + journal.address + "\nidentity "
        + journal.identity + "\nregion " + std::to_string(journal.region) + "\nfirst "
        + hexText(journal.first) + "\nwords " + std::to_string(journal.words.size()) + "\n";
    for (std::size_t i = 0; i < journal.words.size(); ++i) {
        text += hexText(journal.words[i], 4);
        text += (i + 1) % kWordsPerLine == 0 || i + 1 == journal.words.size() ? "\n" : " ";
    }
    return text + "end\n";
}

std::optional<Journal> parseJournal(const std::string &text, std::string &error)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeading) {
        error = "not a memory test journal";
        return std::nullopt;
    }
    Journal journal;
    const std::optional<std::string> address = field(in, "card");
    const std::optional<std::string> identity = field(in, "identity");
    const std::optional<std::string> region = field(in, "region");
    const std::optional<uint64_t> first = hexNumber(field(in, "first"));
    const std::optional<std::string> count = field(in, "words");
    if (!address || address->empty() || !identity || !region || region->size() != 1
        || (*region)[0] < '0' || (*region)[0] > '5' || !first || *first % 2 != 0 || !count
        || count->empty() || count->size() > 9
        || count->find_first_not_of("0123456789") != std::string::npos) {
        error = "the journal's heading is damaged";
        return std::nullopt;
    }
    journal.address = *address;
    journal.identity = *identity;
    journal.region = (*region)[0] - '0';
    journal.first = *first;
    const auto words = std::stoull(*count);
    journal.words.reserve(words);
    std::string word;
    while (journal.words.size() < words && in >> word) {
        uint16_t value = 0;
        if (!hexWord(word, value)) {
            error = "the journal's word " + std::to_string(journal.words.size()) + " is damaged";
            return std::nullopt;
        }
        journal.words.push_back(value);
    }
    std::string end;
    if (journal.words.size() != words || words == 0 || !(in >> end) || end != "end") {
        error = "the journal is cut short";
        return std::nullopt;
    }
    return journal;
}

std::string writeJournal(const std::filesystem::path &path, const Journal &journal)
{
    const std::filesystem::path folder = folderOf(path);
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
        return systemError("cannot make", folder, made.value());

    // Written whole beside its name, then given the name only if none is
    // taken: a journal on disk is always complete, and one left by an
    // earlier test is never lost under a new one.
    const std::filesystem::path partial
        = folder / ("." + path.filename().native() + ".partial-" + std::to_string(getpid()));
    const std::string text = journalText(journal);
    {
        Descriptor file(
            ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.get() < 0)
            return systemError("cannot create", partial, errno);
        std::size_t written = 0;
        std::string failure;
        while (written < text.size() && failure.empty()) {
            const ssize_t step = ::write(file.get(), text.data() + written, text.size() - written);
            if (step < 0 && errno != EINTR)
                failure = systemError("cannot write", partial, errno);
            else if (step > 0)
                written += static_cast<std::size_t>(step);
        }
        if (failure.empty() && fsync(file.get()) != 0)
            failure = systemError("cannot sync", partial, errno);
        if (const int error = file.close(); failure.empty() && error != 0)
            failure = systemError("cannot write", partial, error);
        if (!failure.empty()) {
            ::unlink(partial.c_str());
            return failure;
        }
    }
    if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        return systemError(error == EEXIST ? "will not replace" : "cannot name", path, error);
    }
    return syncFolder(folder);
}

std::optional<Journal> readJournal(const std::filesystem::path &path, std::string &error)
{
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (!file) {
        error = systemError("cannot read", path, errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (64u << 20))
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path.native();
        return std::nullopt;
    }
    std::optional<Journal> journal = parseJournal(text, error);
    if (!journal)
        error = path.native() + ": " + error;
    return journal;
}

std::string removeJournal(const std::filesystem::path &path)
{
    if (::unlink(path.c_str()) != 0)
        return systemError("cannot remove", path, errno);
    return syncFolder(folderOf(path));
}

std::optional<std::filesystem::path> defaultJournalPath(const std::string &address, int region)
{
    std::filesystem::path folder;
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        folder = state;
    else if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        folder = std::filesystem::path(home) / ".local/state";
    else if (const passwd *user = getpwuid(getuid());
             user && user->pw_dir && user->pw_dir[0] == '/')
        folder = std::filesystem::path(user->pw_dir) / ".local/state";
    else
        return std::nullopt;
    // An address is the library's text: only the characters a file name
    // may hold safely are kept.
    std::string name = "journal-";
    for (char c : address)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    return folder / "tarnwell" / (name + "-region" + std::to_string(region));
}

std::string cardIdentity(
    int32_t vendorId, int32_t deviceId, const std::string &subsystem, const std::string &revision)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", static_cast<unsigned>(vendorId) & 0xFFFF,
        static_cast<unsigned>(deviceId) & 0xFFFF);
    std::string text = ids;
    if (!subsystem.empty())
        text += " subsystem " + subsystem;
    if (!revision.empty())
        text += " revision " + revision;
    return text;
}

std::optional<std::pair<int32_t, int32_t>> identityIds(const std::string &identity)
{
    if (identity.size() < 9 || identity[4] != ':' || (identity.size() > 9 && identity[9] != ' '))
        return std::nullopt;
    uint16_t vendor = 0;
    uint16_t device = 0;
    if (!hexWord(identity.substr(0, 4), vendor) || !hexWord(identity.substr(5, 4), device))
        return std::nullopt;
    return std::pair<int32_t, int32_t>(vendor, device);
}
