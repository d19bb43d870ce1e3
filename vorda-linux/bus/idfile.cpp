#include "idfile.h"

#include "textfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::optional<uint16_t> parseId(const std::string &text)
{
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || (*end != '\0' && *end != '\n') || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<uint16_t> readIdFile(const std::filesystem::path &file, int &error)
{
    std::string text;
    error = readTextFile(file, text);
    if (error != 0)
        return std::nullopt;
    return parseId(text);
}

std::optional<uint16_t> readIdFileIn(
    const FileDescriptor &folder, const std::filesystem::path &name, int &error)
{
    std::string text;
    error = readTextFileIn(folder, name, text);
    if (error != 0)
        return std::nullopt;
    return parseId(text);
}

std::string idText(const std::optional<uint16_t> &id)
{
    if (!id)
        return "?";
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(*id));
    return text;
}
