#include "card.h"

#include "filedescriptor.h"
#include "iobar.h"
#include "memorybar.h"
#include "report.h"
#include "textfile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

Card::Card(DecodingEnable decoding, Bars bars)
    : m_decoding(std::move(decoding))
    , m_bars(std::move(bars))
{ }

std::unique_ptr<Card> Card::open(const std::filesystem::path &deviceFolder)
{
    const std::string device = deviceFolder.filename().string();

    const std::filesystem::path resourceFile = deviceFolder / "resource";
    std::string text;
    if (const int error = readTextFile(resourceFile, text); error != 0) {
        reportSystemError(device, "cannot read", resourceFile, error);
        return nullptr;
    }
    const std::optional<ResourceTable> resources = parseResourceTable(text);
    if (!resources) {
        report(device, "cannot read " + resourceFile.native() + ": not a PCI resource table");
        return nullptr;
    }

    Bars bars;
    uint16_t neededDecoding = 0;
    for (int index = 0; index < kBarCount; ++index) {
        const BarResource &resource = (*resources)[index];
        if (resource.kind == BarKind::Absent)
            continue;
        const std::filesystem::path path = deviceFolder / ("resource" + std::to_string(index));
        FileDescriptor file = FileDescriptor::open(path, O_RDWR);
        if (!file) {
            reportSystemError(device, "cannot open", path, errno);
            return nullptr;
        }
        if (resource.kind == BarKind::Io) {
            neededDecoding |= DecodingEnable::kIoDecoding;
            bars[index] = std::make_unique<IoBar>(std::move(file), resource.length);
        } else {
            neededDecoding |= DecodingEnable::kMemoryDecoding;
            bars[index] = std::make_unique<MemoryBar>(
                device, path, std::move(file), resource.start, resource.length);
        }
    }

    std::optional<DecodingEnable> decoding = DecodingEnable::take(
        device, deviceFolder / "enable", deviceFolder / "config", neededDecoding);
    if (!decoding)
        return nullptr;
    return std::make_unique<Card>(std::move(*decoding), std::move(bars));
}

Bar *Card::barFor(int32_t region, int32_t offset) const
{
    if (region < 0 || region >= kBarCount || offset < 0)
        return nullptr;
    Bar *bar = m_bars[region].get();
    if (!bar || static_cast<uint64_t>(offset) + sizeof(uint16_t) > bar->length())
        return nullptr;
    return bar;
}

uint16_t Card::readWord(int32_t region, int32_t offset)
{
    Bar *bar = barFor(region, offset);
    return bar ? bar->read(static_cast<uint64_t>(offset)) : 0xFFFF;
}

void Card::writeWord(int32_t region, int32_t offset, uint16_t value)
{
    if (Bar *bar = barFor(region, offset))
        bar->write(static_cast<uint64_t>(offset), value);
}
