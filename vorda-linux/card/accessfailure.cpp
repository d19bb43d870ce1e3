#include "accessfailure.h"

#include "devicelink.h"
#include "failurecodes.h"
#include "report.h"
#include "textfile.h"

#include <cerrno>
#include <system_error>

namespace {

// The bracketed mode of the lockdown file when it is not "none", else empty.
std::string lockdownMode(const std::filesystem::path &lockdownFile)
{
    std::string modes;
    if (readTextFile(lockdownFile, modes) != 0)
        return {};
    const std::size_t open = modes.find('[');
    const std::size_t close = modes.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    std::string mode = modes.substr(open + 1, close - open - 1);
    return mode == "none" ? std::string() : mode;
}

} // namespace

std::string accessFailure(const std::string &device, const std::filesystem::path &deviceFolder,
    const std::string &access, int error, const std::filesystem::path &lockdownFile)
{
    const std::string prefix = device + ": ";
    if (error == ENODEV)
        return prefix + "the card is gone from the PCI bus (removed, or replaced by another)";
    if (error == EPERM) {
        if (const std::string mode = lockdownMode(lockdownFile); !mode.empty())
            return prefix + "kernel lockdown (Secure Boot, lockdown=" + mode + ") forbids " + access
                + "; bind the card to vfio-pci to reach it (see README, \"Cards bound to "
                  "vfio-pci\")";
    }
    if (error == EINVAL || error == kMappingWithdrawn) {
        if (const std::string driver = driverOf(deviceFolder); !driver.empty())
            return prefix + "the driver " + driver + " holds the card's region, so " + access
                + " is refused";
    }
    if (error == kMappingWithdrawn)
        return prefix + "the kernel withdrew the card's mapping while " + access;
    if (error == kFileTooShort)
        return prefix + access + " failed: the file is shorter than the BAR";
    return prefix + access + " failed: " + errorText(error);
}
