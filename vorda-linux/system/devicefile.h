#pragma once

#include "failurecodes.h"
#include "filedescriptor.h"

#include <filesystem>
#include <sys/stat.h>

// Opens one of a device's own files as sysfs has them: never through a
// symbolic link (sysfs has none there; the device's entry itself may be
// one), never waiting (a FIFO opens at once, to be refused), and only a
// regular file, as every sysfs attribute is. On failure the descriptor is
// empty and error holds the errno or kNotRegularFile. With status, the
// file's status as the check saw it is kept there.
FileDescriptor openDeviceFile(
    const std::filesystem::path &path, int flags, int &error, struct stat *status = nullptr);
