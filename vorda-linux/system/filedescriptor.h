#pragma once

#include <filesystem>

// An open file descriptor, closed when its owner lets go.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    // On failure the descriptor is empty and errno tells why.
    static FileDescriptor open(const std::filesystem::path &path, int flags);
    // As open, a relative path taken from folder (an open folder or AT_FDCWD).
    static FileDescriptor openAt(int folder, const std::filesystem::path &path, int flags);

    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};
