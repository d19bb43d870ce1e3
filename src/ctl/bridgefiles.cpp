#include "bridgefiles.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <unistd.h>

std::optional<std::string> readSmallFile(
    const std::string &path, std::size_t maxBytes, std::string &error)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text(maxBytes + 1, '\0');
    const std::size_t count = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    if (count > maxBytes) {
        error = path + " is longer than an EEPROM image's file can be (" + std::to_string(maxBytes)
            + " bytes)";
        return std::nullopt;
    }
    text.resize(count);
    return text;
}

bool writeTextFile(
    const std::string &path, const std::string &text, bool exclusive, std::string &error)
{
    std::FILE *file = std::fopen(path.c_str(), exclusive ? "wx" : "w");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string backupFileName(const std::string &address)
{
    std::string name = address.empty() ? std::string("card") : address;
    for (char &c : name)
        if (c == ':' || c == '/')
            c = '-';
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return "eeprom-" + name + "-" + stamp + ".txt";
}

uint64_t steadyMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

std::optional<bool> confirmed(
    bool yes, const std::string &question, const std::string &refusal, std::FILE *err)
{
    if (yes)
        return true;
    if (isatty(STDIN_FILENO) != 1) {
        std::fprintf(err, "tarnwellctl: %s\n", refusal.c_str());
        return std::nullopt;
    }
    std::fprintf(err, "%s [y/N] ", question.c_str());
    std::fflush(err);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}
