#include "accessfailure.h"

#include "devicelink.h"
#include "failurecodes.h"
#include "report.h"
#include "textfile.h"

#include <algorithm>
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

// The mode that lockdown= on the kernel command line asks for, or empty.
std::string commandLineLockdown(const std::filesystem::path &commandLine)
{
    std::string line;
    if (readTextFile(commandLine, line) != 0)
        return {};
    const std::string option = "lockdown=";
    std::string mode;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = std::min(line.find_first_of(" \n", start), line.size());
        if (line.compare(start, option.size(), option) == 0)
            mode = line.substr(start + option.size(), end - start - option.size());
        start = end + 1;
    }
    return mode;
}

// The firmware's SecureBoot variable: four bytes of attributes, then 1 when on.
bool secureBootOn(const std::filesystem::path &variable)
{
    std::string value;
    return readTextFile(variable, value) == 0 && value.size() == 5 && value[4] == 1;
}

std::string lockdownCause(const std::string &mode, const LockdownFiles &files)
{
    if (secureBootOn(files.secureBoot))
        return "Secure Boot, lockdown=" + mode;
    if (const std::string asked = commandLineLockdown(files.commandLine); !asked.empty())
        return "lockdown=" + asked + " on the kernel command line";
    return "lockdown=" + mode + ", built into the kernel";
}

} // namespace

std::string accessFailure(const std::string &device, const std::filesystem::path &deviceFolder,
    const std::string &access, int error, const LockdownFiles &files)
{
    const std::string prefix = device + ": ";
    if (error == ENODEV)
        return prefix + "the card is gone from the PCI bus (removed, or replaced by another)";
    if (error == EPERM) {
        if (const std::string mode = lockdownMode(files.lockdown); !mode.empty())
            return prefix + "kernel lockdown (" + lockdownCause(mode, files) + ") forbids " + access
                + "; bind the card to vfio-pci to reach it ("
                + guideSection("Cards bound to vfio-pci") + ")";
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
