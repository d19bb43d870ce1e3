#pragma once

#include <cstdint>
#include <cstdio>

// A bar on a terminal that fills as work is done, drawn again only when it
// changes, and wiped when it goes; nothing at all when the stream is not a
// terminal, so that a log holds no control characters.
class ProgressBar
{
public:
    explicit ProgressBar(std::FILE *stream);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void update(uint64_t done, uint64_t total);

private:
    std::FILE *m_stream;
    bool m_shown;
    int m_drawn = -1; // the percentage drawn last
};
