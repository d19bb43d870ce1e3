#include "wordfilereader.h"

#include "shown.h"

#include <cerrno>
#include <cstring>
#include <fstream>

WordFileScan readWordFile(
    const std::string &path, const std::function<bool(const WordLine &)> &each)
{
    WordFileScan scan;
    std::ifstream file(path);
    if (!file) {
        scan.error = "cannot read " + shown(path) + ": " + std::strerror(errno);
        return scan;
    }
    std::string text;
    std::size_t number = 0;
    while (std::getline(file, text)) {
        ++number;
        const ParsedWordLine parsed = parseWordLine(text);
        if (!parsed.error.empty()) {
            scan.error
                = shown(path) + " line " + std::to_string(number) + ": " + shown(parsed.error);
            return scan;
        }
        if (!parsed.line)
            continue;
        if (std::string error = scan.order.add(*parsed.line, number); !error.empty()) {
            scan.error = shown(path) + " " + error;
            return scan;
        }
        if (each && !each(*parsed.line))
            return scan;
    }
    if (file.bad())
        scan.error = "cannot read " + shown(path) + ": " + std::strerror(errno);
    else if (scan.order.words() == 0)
        scan.error = shown(path) + " holds no word";
    return scan;
}
