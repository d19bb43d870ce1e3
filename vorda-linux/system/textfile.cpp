#include "textfile.h"

#include "devicefile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int readWhole(const FileDescriptor &file, std::string &contents)
{
    // One byte more than the limit tells a file that is too long. The file is
    // a regular one (openDeviceFile), so a read that comes short has reached
    // its end, and sysfs gives an attribute whole in one read: one read is
    // the whole file, with no second one to see the end.
    char buffer[kTextLimit + 1];
    ssize_t count;
    do
        count = ::read(file.get(), buffer, sizeof buffer);
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return errno;
    const auto used = static_cast<std::size_t>(count);
    if (used > kTextLimit)
        return kTextTooLong;
    contents.assign(buffer, used);
    return 0;
}

} // namespace

int readTextFile(const std::filesystem::path &path, std::string &contents)
{
    int error = 0;
    const FileDescriptor file = openDeviceFile(path, O_RDONLY, error);
    return file ? readWhole(file, contents) : error;
}

int readTextFileIn(
    const FileDescriptor &folder, const std::filesystem::path &name, std::string &contents)
{
    int error = 0;
    const FileDescriptor file = openDeviceFileIn(folder, name, O_RDONLY, error);
    return file ? readWhole(file, contents) : error;
}
