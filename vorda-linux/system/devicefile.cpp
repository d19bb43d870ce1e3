#include "devicefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

FileDescriptor openChecked(
    int folder, const std::filesystem::path &path, int flags, int &error, struct stat *status)
{
    FileDescriptor file
        = FileDescriptor::openAt(folder, path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (!file) {
        error = errno;
        return file;
    }
    struct stat seen;
    if (fstat(file.get(), &seen) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISREG(seen.st_mode)) {
        error = kNotRegularFile;
        return {};
    }
    if (status)
        *status = seen;
    error = 0;
    return file;
}

} // namespace

FileDescriptor openDeviceFile(
    const std::filesystem::path &path, int flags, int &error, struct stat *status)
{
    return openChecked(AT_FDCWD, path, flags, error, status);
}

FileDescriptor openDeviceFileIn(const FileDescriptor &folder, const std::filesystem::path &name,
    int flags, int &error, struct stat *status)
{
    return openChecked(folder.get(), name, flags, error, status);
}

FileDescriptor openDeviceFolder(const std::filesystem::path &folder)
{
    return FileDescriptor::open(folder, O_PATH | O_DIRECTORY);
}
