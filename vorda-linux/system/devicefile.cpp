#include "devicefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

FileDescriptor openDeviceFile(const std::filesystem::path &path, int flags, int &error)
{
    FileDescriptor file = FileDescriptor::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (!file) {
        error = errno;
        return file;
    }
    struct stat status;
    if (fstat(file.get(), &status) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        error = kNotRegularFile;
        return {};
    }
    error = 0;
    return file;
}
