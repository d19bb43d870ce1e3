#pragma once

#include <filesystem>
#include <string>

// Where the kernel shows what its lockdown came from: the mode ("none
// [integrity] confidentiality"), the command line it was booted with (which
// may hold lockdown=) and the firmware's Secure Boot variable.
struct LockdownFiles
{
    std::filesystem::path lockdown = "/sys/kernel/security/lockdown";
    std::filesystem::path commandLine = "/proc/cmdline";
    std::filesystem::path secureBoot
        = "/sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-e0cb4edcbd6d";
};

// The reason told for an access to an open card that failed with error (an
// errno or a code of bar.h): the device and what happened, in plain words.
// access says what was tried ("reading BAR 3"). The kernel answers ENODEV
// once the device has left the bus; EPERM under lockdown, named by where it
// came from (Secure Boot, lockdown= on the command line); a driver's claim
// on the region refuses a mapping (EINVAL) and withdraws one already made.
std::string accessFailure(const std::string &device, const std::filesystem::path &deviceFolder,
    const std::string &access, int error, const LockdownFiles &files = {});
