#include "devicefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

FileDescriptor openDeviceFile(
    const std::filesystem::path &path, int flags, int &error, struct stat *status)
{
    FileDescriptor file = FileDescriptor::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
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
