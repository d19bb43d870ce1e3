#pragma once

#include <filesystem>
#include <string>

// Under kernel lockdown (Secure Boot on Debian and Ubuntu) the kernel refuses
// to map a memory BAR through its resource file and to write an I/O BAR
// through it, with EPERM; a card bound to vfio-pci is reached all the same.

// True when the lockdown file names a lockdown other than "[none]".
bool kernelLockedDown(const std::filesystem::path &lockdownFile = "/sys/kernel/security/lockdown");

// The reason for such a refusal, saying what to do.
std::string lockdownReason();
