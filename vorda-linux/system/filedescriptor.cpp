#include "filedescriptor.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

FileDescriptor::~FileDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    FileDescriptor old(std::move(*this));
    m_descriptor = std::exchange(other.m_descriptor, -1);
    return *this;
}

FileDescriptor FileDescriptor::open(const std::filesystem::path &path, int flags)
{
    return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC));
}

FileDescriptor FileDescriptor::openAt(int folder, const std::filesystem::path &path, int flags)
{
    return FileDescriptor(::openat(folder, path.c_str(), flags | O_CLOEXEC));
}
