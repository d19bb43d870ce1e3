#pragma once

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

    // A file name without a slash goes through the loader's own search
    // (LD_LIBRARY_PATH, the program's RUNPATH, the system's folders). On
    // failure the handle is empty and error holds dlerror()'s reason.
    static LibraryHandle open(const std::string &fileName, std::string &error);

    // nullptr, with dlerror()'s reason in error, when the symbol is missing.
    void *symbol(const char *name, std::string &error) const;

    explicit operator bool() const { return m_handle != nullptr; }

private:
    explicit LibraryHandle(void *handle)
        : m_handle(handle)
    { }

    void *m_handle = nullptr;
};
