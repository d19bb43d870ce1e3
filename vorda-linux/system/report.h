#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Our lines on stderr, one per failure, so that a user learns why a card
// could not be opened or reached: "libvorda: <device>: <text>". While a
// ReportCapture stands on the calling thread, the line goes to it instead.
void report(std::string_view device, std::string_view text);

// Keeps the lines that report makes on this thread while it stands, each as
// "<device>: <text>": for the card broker, which hands a refusal to its
// client, and for the library, which says a failed open of its own only when
// the broker cannot stand in. Captures nest; the innermost takes the lines.
class ReportCapture
{
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture &) = delete;
    ReportCapture &operator=(const ReportCapture &) = delete;

    const std::vector<std::string> &lines() const { return m_lines; }
    // The lines joined by "; ", or "" when there are none.
    std::string text() const;

private:
    friend void report(std::string_view, std::string_view);
    std::vector<std::string> m_lines;
    ReportCapture *m_outer;
};

// The words for an errno value or one of failurecodes.h's reasons for a file.
std::string errorText(int errorNumber);

// "libvorda: <device>: <action> <path>: <reason from errorNumber>"
void reportSystemError(std::string_view device, std::string_view action,
    const std::filesystem::path &path, int errorNumber);

// "see <the installed administrator's guide>, "<section>"", for the advice at
// the end of a reason.
std::string guideSection(std::string_view section);
