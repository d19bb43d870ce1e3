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
// As openDeviceFile, the file named in the device's folder held open by
// folder (openDeviceFolder): the folder's path is walked once for all its
// files, which in a guest under emulation costs as much as the rest of a
// file's read.
FileDescriptor openDeviceFileIn(const FileDescriptor &folder, const std::filesystem::path &name,
    int flags, int &error, struct stat *status = nullptr);
// The device's folder, held for openDeviceFileIn; the entry under
// /sys/bus/pci/devices is a link, followed. Empty, with errno, on failure.
FileDescriptor openDeviceFolder(const std::filesystem::path &folder);
