#include "report.h"

#include <cstdio>
#include <cstring>
#include <string>

void report(std::string_view device, std::string_view text)
{
    std::string line = "libvorda: ";
    if (!device.empty()) {
        line += device;
        line += ": ";
    }
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

void reportSystemError(std::string_view device, std::string_view action,
    const std::filesystem::path &path, int errorNumber)
{
    std::string text(action);
    text += ' ';
    text += path.native();
    text += ": ";
    text += std::strerror(errorNumber);
    report(device, text);
}
