#include "textfile.h"

#include "filedescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int readTextFile(const std::filesystem::path &path, std::string &contents)
{
    const FileDescriptor file = FileDescriptor::open(path, O_RDONLY);
    if (!file)
        return errno;
    contents.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0)
            return errno;
        if (count == 0)
            return 0;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

int writeTextFile(const std::filesystem::path &path, std::string_view contents)
{
    const FileDescriptor file = FileDescriptor::open(path, O_WRONLY);
    if (!file)
        return errno;
    const ssize_t count = ::write(file.get(), contents.data(), contents.size());
    if (count < 0)
        return errno;
    return static_cast<std::size_t>(count) == contents.size() ? 0 : EIO;
}
