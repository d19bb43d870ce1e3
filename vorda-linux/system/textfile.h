#pragma once

#include "filedescriptor.h"

#include <filesystem>
#include <string>

// Small sysfs attribute files, read whole, opened as openDeviceFile does.
// Returns 0, the errno of the failure or one of failurecodes.h's reasons; a
// file longer than an attribute can be (kTextLimit) is not read, so that no
// tree can make the library read without end.
inline constexpr std::size_t kTextLimit = 4096;
int readTextFile(const std::filesystem::path &path, std::string &contents);
// The same, for a file in a device's folder held open (openDeviceFolder).
int readTextFileIn(
    const FileDescriptor &folder, const std::filesystem::path &name, std::string &contents);
