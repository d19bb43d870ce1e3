#include "resourcetable.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// The kernel's IORESOURCE_IO and IORESOURCE_MEM.
constexpr uint64_t kIoFlag = 0x100;
constexpr uint64_t kMemoryFlag = 0x200;

std::optional<BarResource> parseLine(const std::string &line)
{
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t flags = 0;
    if (std::sscanf(line.c_str(), "%" SCNx64 " %" SCNx64 " %" SCNx64, &start, &end, &flags) != 3)
        return std::nullopt;
    BarResource bar;
    if (end == 0 || end < start)
        return bar;
    if (flags & kIoFlag)
        bar.kind = BarKind::Io;
    else if (flags & kMemoryFlag)
        bar.kind = BarKind::Memory;
    else
        return bar;
    bar.start = start;
    bar.length = end - start + 1;
    return bar;
}

} // namespace

std::optional<ResourceTable> parseResourceTable(std::string_view text)
{
    ResourceTable table;
    for (BarResource &bar : table) {
        const std::size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos)
            return std::nullopt;
        const std::optional<BarResource> parsed = parseLine(std::string(text.substr(0, lineEnd)));
        if (!parsed)
            return std::nullopt;
        bar = *parsed;
        text.remove_prefix(lineEnd + 1);
    }
    return table;
}
