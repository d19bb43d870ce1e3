#pragma once

#include <filesystem>
#include <string>

// An open shared library: dlclose'd when the last owner lets go.
class LibraryHandle
{
public:
    LibraryHandle() = default;
    ~LibraryHandle();
    LibraryHandle(LibraryHandle &&other) noexcept;
    LibraryHandle &operator=(LibraryHandle &&other) noexcept;
    LibraryHandle(const LibraryHandle &) = delete;
    LibraryHandle &operator=(const LibraryHandle &) = delete;

    // Only an absolute path is opened: anything else would go through the
    // loader's own search, current folder included. On failure the handle
    // is empty and error holds the reason.
    static LibraryHandle open(const std::filesystem::path &file, std::string &error);

    // nullptr, with dlerror()'s reason in error, when the symbol is missing.
    void *symbol(const char *name, std::string &error) const;

    explicit operator bool() const { return m_handle != nullptr; }

private:
    explicit LibraryHandle(void *handle)
        : m_handle(handle)
    { }

    void *m_handle = nullptr;
};
