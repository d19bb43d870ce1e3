#pragma once

#include "deviceidentity.h"
#include "kernellog.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The reason told for an access to a region that the open card shows no BAR
// for. A BAR the kernel could not place (no address space was left for it)
// has a `resource` line of zeros, as a BAR the card lacks has; its base
// address register still shows it (an I/O BAR by its low bit, a memory BAR by
// the address its firmware gave), and the kernel's log, where it can be
// read, says why.
std::string missingBarReason(const std::string &device, const DeviceIdentity &identity,
    int32_t region, const std::filesystem::path &kernelLog = kKernelLog);
