#include "sysfsbus.h"

#include "idfile.h"
#include "report.h"

#include <algorithm>
#include <system_error>

namespace {

// One that cannot be read is said on stderr.
bool holdsId(const std::string &device, const std::filesystem::path &file, int32_t id)
{
    int error = 0;
    const std::optional<uint16_t> held = readIdFile(file, error);
    if (error != 0)
        reportSystemError(device, "cannot read", file, error);
    return held && *held == id;
}

} // namespace

std::vector<PciDeviceEntry> SysfsBus::devices(int32_t vendorId, int32_t deviceId) const
{
    std::vector<PciDeviceEntry> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(m_folder, error);
    if (error) {
        reportSystemError({}, "cannot read", m_folder, error.value());
        return found;
    }
    // Stepping with an error code: a range-for would throw where the folder
    // fails midway.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path &path = entries->path();
        std::string name = path.filename().string();
        const std::optional<PciAddress> address = PciAddress::parse(name);
        if (address && holdsId(name, path / "vendor", vendorId)
            && holdsId(name, path / "device", deviceId))
            found.push_back({*address, std::move(name), path});
    }
    if (error)
        reportSystemError({}, "cannot read", m_folder, error.value());
    std::sort(found.begin(), found.end(),
        [](const PciDeviceEntry &a, const PciDeviceEntry &b) { return a.address < b.address; });
    return found;
}
