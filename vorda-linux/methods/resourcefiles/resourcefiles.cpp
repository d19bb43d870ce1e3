#include "resourcefiles.h"

#include "decodingenable.h"
#include "devicefile.h"
#include "report.h"
#include "resourcebar.h"
#include "resourcetable.h"
#include "sharedtable.h"
#include "textfile.h"
#include "unopenedbar.h"

#include <array>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bars = std::array<std::unique_ptr<Bar>, kBarCount>;

class ResourceFilesCard : public CardAccess
{
public:
    ResourceFilesCard(std::shared_ptr<DecodingEnable> decoding, Bars bars)
        : m_decoding(std::move(decoding))
        , m_bars(std::move(bars))
    { }

    Bar *bar(int region) override { return m_bars[region].get(); }

    // The kernel hands a card's interrupt to a program only through a driver
    // that passes it on, as vfio-pci does; the resource files have none.
    int waitInterrupt(int, std::string &why) override
    {
        why = noInterruptReason();
        return -1;
    }

private:
    // Declared before the BARs so that they are released before decoding is
    // given back.
    std::shared_ptr<DecodingEnable> m_decoding;
    Bars m_bars;
};

// The decoding that the open cards took, one per device in this process:
// every handle of a device shares it, and it is given back when the last of
// them closes.
SharedTable<DeviceIdentity::Key, DecodingEnable> &decodingShares()
{
    static SharedTable<DeviceIdentity::Key, DecodingEnable> shares;
    return shares;
}

// Opens the resourceN file of every BAR that the device's `resource` file
// lists, then turns decoding on where it is off, unless another handle of
// the device holds it.
std::unique_ptr<CardAccess> openResourceFiles(
    const std::filesystem::path &deviceFolder, const DeviceIdentity &identity)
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

    std::shared_ptr<DecodingEnable> decoding = decodingShares().find(identity.key());
    if (!decoding) {
        std::optional<DecodingEnable> taken
            = DecodingEnable::take(device, deviceFolder, identity.command(), neededDecoding);
        if (!taken)
            return nullptr;
        decoding = std::make_shared<DecodingEnable>(std::move(*taken));
        decodingShares().add(identity.key(), decoding);
    }
    return std::make_unique<ResourceFilesCard>(std::move(decoding), std::move(bars));
}

} // namespace

AccessMethod resourceFilesMethod()
{
    return {
        "resource files", [](const std::filesystem::path &) { return true; }, openResourceFiles};
}
