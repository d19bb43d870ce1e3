#include "libraryhandle.h"

#include <dlfcn.h>
#include <utility>

namespace {

std::string lastDlError()
{
    const char *reason = dlerror();
    return reason ? reason : "unknown reason";
}

} // namespace

LibraryHandle::~LibraryHandle()
{
    if (m_handle)
        dlclose(m_handle);
}

LibraryHandle::LibraryHandle(LibraryHandle &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{ }

LibraryHandle &LibraryHandle::operator=(LibraryHandle &&other) noexcept
{
    LibraryHandle old(std::move(*this));
    m_handle = std::exchange(other.m_handle, nullptr);
    return *this;
}

LibraryHandle LibraryHandle::open(const std::filesystem::path &file, std::string &error)
{
    if (!file.is_absolute()) {
        error = "not an absolute path";
        return {};
    }
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = lastDlError();
    return LibraryHandle(handle);
}

void *LibraryHandle::symbol(const char *name, std::string &error) const
{
    dlerror();
    void *address = dlsym(m_handle, name);
    if (!address)
        error = lastDlError();
    return address;
}
