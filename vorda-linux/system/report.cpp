#include "report.h"

#include "failurecodes.h"
#include "textfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

thread_local ReportCapture *capture = nullptr;

} // namespace

void report(std::string_view device, std::string_view text)
{
    std::string line;
    if (!device.empty()) {
        line += device;
        line += ": ";
    }
    line += text;
    if (capture) {
        capture->m_lines.push_back(std::move(line));
        return;
    }
    line = "libvorda: " + line + '\n';
    std::fputs(line.c_str(), stderr);
}

ReportCapture::ReportCapture()
    : m_outer(std::exchange(capture, this))
{ }

ReportCapture::~ReportCapture()
{
    capture = m_outer;
}

std::string ReportCapture::text() const
{
    std::string joined;
    for (const std::string &line : m_lines)
        joined += (joined.empty() ? "" : "; ") + line;
    return joined;
}

std::string errorText(int errorNumber)
{
    switch (errorNumber) {
    case kNotRegularFile:
        return "not a regular file";
    case kTextTooLong:
        return "longer than the " + std::to_string(kTextLimit) + " bytes an attribute holds";
    default:
        return std::strerror(errorNumber);
    }
}

void reportSystemError(std::string_view device, std::string_view action,
    const std::filesystem::path &path, int errorNumber)
{
    std::string text(action);
    text += ' ';
    text += path.native();
    text += ": ";
    text += errorText(errorNumber);
    report(device, text);
}

std::string guideSection(std::string_view section)
{
    return "see /usr/share/doc/tarnwell/administration.md, \"" + std::string(section) + "\"";
}
