#include "vfiomethod.h"

#include "devicelink.h"
#include "report.h"
#include "textfile.h"
#include "vfiobar.h"
#include "vfiodevice.h"
#include "vfiogroup.h"

#include <array>
#include <system_error>

namespace {

bool boundToVfio(const std::filesystem::path &deviceFolder)
{
    return driverOf(deviceFolder) == "vfio-pci";
}

// Set for vfio-pci (driver_override), yet held by no driver: vfio-pci could
// not take it, or has not been asked to.
bool meantForVfio(const std::filesystem::path &deviceFolder)
{
    std::string override;
    return readTextFile(deviceFolder / "driver_override", override) == 0 && override == "vfio-pci\n"
        && driverOf(deviceFolder).empty();
}

// Why vfio-pci holds no card that is set for it, and what to do.
std::string notTakenReason(const std::filesystem::path &deviceFolder)
{
    const std::string device = deviceFolder.filename().string();
    const std::string probe = "echo " + device + " | sudo tee /sys/bus/pci/drivers_probe";
    const std::filesystem::path drivers = deviceFolder.parent_path().parent_path() / "drivers";
    std::error_code error;
    std::string why;
    if (!std::filesystem::exists(drivers / "vfio-pci", error))
        why = "vfio-pci is not loaded: sudo modprobe vfio-pci, then " + probe;
    else if (!std::filesystem::exists(deviceFolder / "iommu_group", error))
        why = "vfio-pci takes no device outside an IOMMU group, and the kernel runs without an "
              "IOMMU (the card is in no group); "
            + iommuAdvice();
    else
        why = "vfio-pci has not taken it: " + probe
            + ", and if it still holds no driver, see the "
              "kernel's log (sudo dmesg | grep "
            + device + ")";
    return "is set for vfio-pci (driver_override) but no driver holds it, so VFIO cannot reach "
           "it: "
        + why + "; or clear driver_override to reach it through its resource files";
}

// The card's BARs share its device.
class VfioCard : public CardAccess
{
public:
    explicit VfioCard(const std::shared_ptr<VfioDevice> &device)
        : m_device(device)
    {
        for (int index = 0; index < kBarCount; ++index)
            if (device->barLength(index) != 0)
                m_bars[index] = std::make_unique<VfioBar>(device, index);
    }

    Bar *bar(int region) override { return m_bars[region].get(); }

    int waitInterrupt(int timeoutMs, std::string &why) override
    {
        return m_device->waitInterrupt(timeoutMs, why);
    }

private:
    std::shared_ptr<VfioDevice> m_device;
    std::array<std::unique_ptr<Bar>, kBarCount> m_bars;
};

} // namespace

AccessMethod vfioMethod(const std::filesystem::path &nodeFolder)
{
    return {"vfio",
        [nodeFolder](const std::filesystem::path &deviceFolder) {
            std::error_code error;
            return (boundToVfio(deviceFolder)
                       && std::filesystem::exists(nodeFolder / "vfio", error))
                || meantForVfio(deviceFolder);
        },
        [nodeFolder](const std::filesystem::path &deviceFolder,
            const DeviceIdentity &) -> std::unique_ptr<CardAccess> {
            if (!boundToVfio(deviceFolder)) {
                report(deviceFolder.filename().string(), notTakenReason(deviceFolder));
                return nullptr;
            }
            const std::shared_ptr<VfioDevice> device = VfioDevice::open(deviceFolder, nodeFolder);
            if (!device)
                return nullptr;
            return std::make_unique<VfioCard>(device);
        }};
}
