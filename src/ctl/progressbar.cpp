#include "progressbar.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kWidth = 30;

std::string clockText(uint64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02u:%02u",
            static_cast<unsigned long long>(seconds / 3600),
            static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
            static_cast<unsigned>(seconds % 60));
    return text;
}

} // namespace

std::string progressText(double fraction, double elapsedSeconds)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(fraction * 100);
    const int filled = static_cast<int>(fraction * kWidth);
    std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#')
        + std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] ";
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    text += number;
    // The pace of the first moments says little; a second of it says enough.
    const bool paced = fraction > 0 && elapsedSeconds >= 1;
    text += " "
        + (paced
                ? clockText(static_cast<uint64_t>(elapsedSeconds * (1 - fraction) / fraction + 0.5))
                : std::string("--:--"))
        + " left";
    return text;
}

ProgressBar::ProgressBar(std::FILE *stream)
    : m_stream(stream)
    , m_shown(isatty(fileno(stream)) == 1)
    , m_started(std::chrono::steady_clock::now())
{ }

ProgressBar::~ProgressBar()
{
    if (m_shown && !m_drawn.empty()) {
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }
}

void ProgressBar::update(double fraction, const std::string &note)
{
    if (!m_shown)
        return;
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    std::string text = progressText(fraction, elapsed);
    if (!note.empty())
        text += "  " + note;
    if (text == m_drawn)
        return;
    m_drawn = text;
    std::fprintf(m_stream, "\r%s\033[K", text.c_str());
    std::fflush(m_stream);
}
