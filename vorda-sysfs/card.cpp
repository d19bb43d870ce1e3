#include "card.h"

#include "accessfailure.h"
#include "devicefile.h"
#include "filebar.h"
#include "iobar.h"
#include "memorybar.h"
#include "report.h"
#include "textfile.h"
#include "unopenedbar.h"
#include "wordrule.h"

#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// sysfs turns the reads, writes and mappings of a resource file into bus
// cycles and keeps them inside the BAR. Any other file only stands for a BAR
// and is reached within its own length. The file's position of the BAR's
// byte 0 is the kernel's: an I/O BAR's offset 0, a memory BAR's start within
// its page.
std::unique_ptr<Bar> makeBar(const std::string &device, const std::filesystem::path &path,
    FileDescriptor file, const BarResource &resource)
{
    struct statfs fileSystem;
    const bool onSysfs = fstatfs(file.get(), &fileSystem) == 0 && fileSystem.f_type == SYSFS_MAGIC;
    if (!onSysfs) {
        const uint64_t position = resource.kind == BarKind::Memory
            ? resource.start % static_cast<uint64_t>(sysconf(_SC_PAGESIZE))
            : 0;
        return std::make_unique<FileBar>(device, path, std::move(file), position, resource.length);
    }
    if (resource.kind == BarKind::Io)
        return std::make_unique<IoBar>(std::move(file), resource.length);
    return std::make_unique<MemoryBar>(
        device, path, std::move(file), resource.start, resource.length);
}

} // namespace

Card::Card(std::string device, std::filesystem::path folder, DeviceIdentity identity,
    std::shared_ptr<DecodingEnable> decoding, Bars bars)
    : m_device(std::move(device))
    , m_folder(std::move(folder))
    , m_identity(std::move(identity))
    , m_decoding(std::move(decoding))
    , m_bars(std::move(bars))
{ }

std::unique_ptr<Card> Card::open(const std::filesystem::path &deviceFolder, DecodingShares &shares)
{
    const std::string device = deviceFolder.filename().string();

    // First, so that every file opened by path below is this device's as
    // long as the descriptor finds it present at the end.
    const std::filesystem::path configFile = deviceFolder / "config";
    int identityError = 0;
    std::optional<DeviceIdentity> identity = DeviceIdentity::open(configFile, identityError);
    if (!identity) {
        reportSystemError(device, "cannot open", configFile, identityError);
        return nullptr;
    }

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

    // Least privilege: a user may be given only some of the card's BAR files
    // (the udev rule grants region 3 alone). A BAR whose file cannot be
    // opened fails each access with the reason; the card fails to open only
    // when none can be.
    Bars bars;
    std::vector<std::pair<std::filesystem::path, int>> unopened;
    int opened = 0;
    uint16_t neededDecoding = 0;
    for (int index = 0; index < kBarCount; ++index) {
        const BarResource &resource = (*resources)[index];
        if (resource.kind == BarKind::Absent)
            continue;
        const std::filesystem::path path = deviceFolder / ("resource" + std::to_string(index));
        int error = 0;
        FileDescriptor file = openDeviceFile(path, O_RDWR, error);
        if (!file) {
            unopened.emplace_back(path, error);
            bars[index] = std::make_unique<UnopenedBar>(resource.length, error);
            continue;
        }
        neededDecoding |= resource.kind == BarKind::Io ? DecodingEnable::kIoDecoding
                                                       : DecodingEnable::kMemoryDecoding;
        bars[index] = makeBar(device, path, std::move(file), resource);
        ++opened;
    }
    if (opened == 0 && !unopened.empty()) {
        for (const auto &[path, error] : unopened)
            reportSystemError(device, "cannot open", path, error);
        return nullptr;
    }

    std::shared_ptr<DecodingEnable> decoding = shares.find(identity->key());
    if (!decoding) {
        std::optional<DecodingEnable> taken = DecodingEnable::take(
            device, deviceFolder / "enable", identity->command(), neededDecoding);
        if (!taken)
            return nullptr;
        decoding = std::make_shared<DecodingEnable>(std::move(*taken));
        shares.keep(identity->key(), decoding);
    }
    if (const int error = identity->present(); error != 0) {
        reportSystemError(device, "lost", configFile, error);
        return nullptr;
    }
    return std::make_unique<Card>(
        device, deviceFolder, std::move(*identity), std::move(decoding), std::move(bars));
}

namespace {

std::string barName(int32_t region)
{
    return "BAR " + std::to_string(region);
}

} // namespace

Bar *Card::barFor(int32_t region, int32_t offset)
{
    Bar *bar = region >= 0 && region < kBarCount ? m_bars[region].get() : nullptr;
    if (!bar) {
        m_error = m_device + ": the card has no " + barName(region);
        return nullptr;
    }
    if (!wordFits(offset, bar->length())) {
        char where[32];
        std::snprintf(where, sizeof where, offset < 0 ? "-%#x" : "%#x",
            offset < 0 ? 0u - static_cast<unsigned>(offset) : static_cast<unsigned>(offset));
        m_error = m_device + ": the word at offset " + where + " is not inside " + barName(region)
            + " (" + std::to_string(bar->length()) + " bytes)";
        return nullptr;
    }
    return bar;
}

void Card::fail(const std::string &access, int error)
{
    m_error = accessFailure(m_device, m_folder, access, error);
}

Bar *Card::reachable(int32_t region, int32_t offset, const char *access)
{
    if (const int error = m_identity.present(); error != 0) {
        fail(access + (" " + barName(region)), error);
        return nullptr;
    }
    return barFor(region, offset);
}

uint16_t Card::readWord(int32_t region, int32_t offset)
{
    Bar *bar = reachable(region, offset, "reading");
    uint16_t word = kNothingRead;
    if (!bar)
        return word;
    if (const int error = bar->read(static_cast<uint64_t>(offset), word); error != 0) {
        fail("reading " + barName(region), error);
        return kNothingRead;
    }
    return word;
}

void Card::writeWord(int32_t region, int32_t offset, uint16_t value)
{
    Bar *bar = reachable(region, offset, "writing");
    if (!bar)
        return;
    if (const int error = bar->write(static_cast<uint64_t>(offset), value); error != 0)
        fail("writing " + barName(region), error);
}

std::optional<std::string> Card::takeError()
{
    return std::exchange(m_error, std::nullopt);
}
