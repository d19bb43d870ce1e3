#include "textfile.h"

#include "devicefile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int readTextFile(const std::filesystem::path &path, std::string &contents)
{
    int error = 0;
    const FileDescriptor file = openDeviceFile(path, O_RDONLY, error);
    if (!file)
        return error;
    // One byte more than the limit tells a file that is too long.
    char buffer[kTextLimit + 1];
    std::size_t used = 0;
    while (used < sizeof buffer) {
        const ssize_t count = ::read(file.get(), buffer + used, sizeof buffer - used);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            break;
        used += static_cast<std::size_t>(count);
    }
    if (used > kTextLimit)
        return kTextTooLong;
    contents.assign(buffer, used);
    return 0;
}
