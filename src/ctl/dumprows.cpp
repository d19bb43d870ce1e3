#include "dumprows.h"

#include "numbers.h"

#include <algorithm>

namespace {

constexpr uint64_t kRowBytes = 16;

} // namespace

DumpRows::DumpRows(uint64_t first, uint64_t last, int width)
    : m_next(first)
    , m_last(last)
    , m_width(width)
    , m_offsetDigits(std::max<int>(2, static_cast<int>(hexText(last).size())))
{ }

std::string DumpRows::head() const
{
    const int digits = 2 * m_width;
    std::string head(static_cast<std::size_t>(m_offsetDigits) + 1, ' ');
    for (uint64_t column = 0; column < kRowBytes; column += static_cast<uint64_t>(m_width)) {
        const std::string label = hexText(column);
        head += std::string(static_cast<std::size_t>(digits + 1) - label.size(), ' ') + label;
    }
    return head;
}

std::optional<std::string> DumpRows::add(std::optional<uint32_t> word)
{
    const int digits = 2 * m_width;
    if (m_line.empty()) {
        const uint64_t row = m_next & ~(kRowBytes - 1);
        m_line = hexText(row, m_offsetDigits) + ":";
        for (uint64_t before = row; before < m_next; before += static_cast<uint64_t>(m_width))
            m_line += std::string(static_cast<std::size_t>(digits) + 1, ' ');
    }
    m_line += " "
        + (word ? hexText(*word, digits) : std::string(static_cast<std::size_t>(digits), '-'));
    const uint64_t at = m_next;
    m_next += static_cast<uint64_t>(m_width);
    if (at >= m_last || m_next % kRowBytes == 0) {
        std::string line;
        line.swap(m_line);
        return line;
    }
    return std::nullopt;
}
