#include "sysfsbus.h"

#include "report.h"
#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

// An ID file holds "0x10b5\n". One that cannot be read is said on stderr.
bool holdsId(const std::string &device, const std::filesystem::path &file, int32_t id)
{
    std::string text;
    if (const int error = readTextFile(file, text); error != 0) {
        reportSystemError(device, "cannot read", file, error);
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 16);
    if (errno != 0 || end == text.c_str() || (*end != '\0' && *end != '\n'))
        return false;
    return value == id;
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
