#include "dumptable.h"

#include "numbers.h"

namespace {

constexpr uint64_t kRowBytes = 16;

} // namespace

std::vector<std::string> dumpTable(const DumpWords &dump)
{
    std::vector<std::string> lines;
    if (dump.words.empty())
        return lines;
    const uint64_t end = dump.first + 2 * dump.words.size(); // past the last word
    const int width = std::max<int>(2, static_cast<int>(hexText(end - 2).size()));

    std::string head(static_cast<std::size_t>(width) + 1, ' ');
    for (uint64_t column = 0; column < kRowBytes; column += 2)
        head += "    " + hexText(column);
    lines.push_back(head);

    for (uint64_t row = dump.first & ~(kRowBytes - 1); row < end; row += kRowBytes) {
        std::string line = hexText(row, width) + ":";
        for (uint64_t offset = row; offset < row + kRowBytes; offset += 2) {
            if (offset < dump.first || offset >= end) {
                line += "     ";
                continue;
            }
            const std::optional<uint16_t> &word = dump.words[(offset - dump.first) / 2];
            line += " " + (word ? hexText(*word, 4) : std::string("----"));
        }
        while (line.ends_with(' '))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
