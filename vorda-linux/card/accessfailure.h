#pragma once

#include <filesystem>
#include <string>

// Where the kernel shows its lockdown mode: "none [integrity] confidentiality".
inline const std::filesystem::path kLockdownFile = "/sys/kernel/security/lockdown";

// The reason told for an access to an open card that failed with error (an
// errno or a code of bar.h): the device and what happened, in plain words.
// access says what was tried ("reading BAR 3"). The kernel answers ENODEV
// once the device has left the bus; EPERM under lockdown; a driver's claim
// on the region refuses a mapping (EINVAL) and withdraws one already made.
std::string accessFailure(const std::string &device, const std::filesystem::path &deviceFolder,
    const std::string &access, int error,
    const std::filesystem::path &lockdownFile = kLockdownFile);
