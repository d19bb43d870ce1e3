#include "progressbar.h"

#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 40;

} // namespace

ProgressBar::ProgressBar(std::FILE *stream)
    : m_stream(stream)
    , m_shown(isatty(fileno(stream)) == 1)
{ }

ProgressBar::~ProgressBar()
{
    if (m_shown && m_drawn >= 0) {
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }
}

void ProgressBar::update(uint64_t done, uint64_t total)
{
    if (!m_shown || total == 0)
        return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == m_drawn)
        return;
    m_drawn = percent;
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(m_stream, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(m_stream);
}
