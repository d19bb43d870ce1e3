#include "accessmethod.h"

#include "report.h"
#include "vfiobar.h"
#include "vfiodevice.h"

#include <system_error>

namespace {

bool boundToVfio(const std::filesystem::path &deviceFolder)
{
    std::error_code error;
    const std::filesystem::path driver
        = std::filesystem::read_symlink(deviceFolder / "driver", error);
    return !error && driver.filename() == "vfio-pci";
}

// VFIO turns the device's decoding on itself, so the card takes none.
std::unique_ptr<Card> openVfioCard(
    const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder)
{
    const std::string name = deviceFolder.filename().string();
    const std::filesystem::path configFile = deviceFolder / "config";
    int error = 0;
    std::optional<DeviceIdentity> identity = DeviceIdentity::open(configFile, error);
    if (!identity) {
        reportSystemError(name, "cannot open", configFile, error);
        return nullptr;
    }
    const std::shared_ptr<VfioDevice> device = VfioDevice::open(deviceFolder, vfioFolder);
    if (!device)
        return nullptr;
    Card::Bars bars;
    for (int index = 0; index < kBarCount; ++index)
        if (device->barLength(index) != 0)
            bars[index] = std::make_unique<VfioBar>(device, index);
    return std::make_unique<Card>(name, deviceFolder, std::move(*identity),
        std::make_shared<DecodingEnable>(), std::move(bars));
}

} // namespace

AccessMethod accessMethodFor(
    const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder)
{
    std::error_code error;
    if (boundToVfio(deviceFolder) && std::filesystem::exists(vfioFolder / "vfio", error))
        return AccessMethod::Vfio;
    return AccessMethod::ResourceFiles;
}

std::unique_ptr<Card> openCard(const std::filesystem::path &deviceFolder,
    const std::filesystem::path &vfioFolder, DecodingShares &shares)
{
    if (accessMethodFor(deviceFolder, vfioFolder) == AccessMethod::Vfio)
        return openVfioCard(deviceFolder, vfioFolder);
    return Card::open(deviceFolder, shares);
}
