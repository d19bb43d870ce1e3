#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// A bar on a terminal that fills as work is done, with the time left as the
// pace so far gives it and a note after it, drawn again only when its text
// changes, and wiped when it goes; nothing at all when the stream is not a
// terminal, so that a log holds no control characters.
class ProgressBar
{
public:
    explicit ProgressBar(std::FILE *stream);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // fraction: of the whole work, 0 to 1.
    void update(double fraction, const std::string &note);

private:
    std::FILE *m_stream;
    bool m_shown;
    std::chrono::steady_clock::time_point m_started;
    std::string m_drawn;
};

// "[#########...............]  37% 1:02:05 left": the bar's text for a
// fraction done after elapsed seconds; "--:--" left until a pace is known.
std::string progressText(double fraction, double elapsedSeconds);
