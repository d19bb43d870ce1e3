#include "vfiomethod.h"

#include "devicelink.h"
#include "vfiobar.h"
#include "vfiodevice.h"

#include <array>
#include <system_error>

namespace {

// The card's BARs share its device.
class VfioCard : public CardAccess
{
public:
    explicit VfioCard(const std::shared_ptr<VfioDevice> &device)
    {
        for (int index = 0; index < kBarCount; ++index)
            if (device->barLength(index) != 0)
                m_bars[index] = std::make_unique<VfioBar>(device, index);
    }

    Bar *bar(int region) override { return m_bars[region].get(); }

private:
    std::array<std::unique_ptr<Bar>, kBarCount> m_bars;
};

} // namespace

AccessMethod vfioMethod(const std::filesystem::path &nodeFolder)
{
    return {"vfio",
        [nodeFolder](const std::filesystem::path &deviceFolder) {
            std::error_code error;
            return driverOf(deviceFolder) == "vfio-pci"
                && std::filesystem::exists(nodeFolder / "vfio", error);
        },
        [nodeFolder](const std::filesystem::path &deviceFolder,
            const DeviceIdentity &) -> std::unique_ptr<CardAccess> {
            const std::shared_ptr<VfioDevice> device = VfioDevice::open(deviceFolder, nodeFolder);
            if (!device)
                return nullptr;
            return std::make_unique<VfioCard>(device);
        }};
}
