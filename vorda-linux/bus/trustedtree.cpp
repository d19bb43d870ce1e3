#include "trustedtree.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace {

std::string ownerReason(const std::filesystem::path &path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "cannot check " + path.native() + ": " + std::strerror(errno);
    if (status.st_uid != 0)
        return path.native() + " is owned by uid " + std::to_string(status.st_uid);
    if (status.st_mode & S_IWOTH)
        return path.native() + " is writable by others";
    if (status.st_mode & S_IWGRP)
        return path.native() + " is writable by its group";
    return {};
}

// Every folder from / down to where path really leads, and that itself.
std::string wayReason(const std::filesystem::path &path, std::filesystem::path &real)
{
    std::error_code error;
    real = std::filesystem::canonical(path, error);
    if (error)
        return "cannot resolve " + path.native() + ": " + error.message();
    std::filesystem::path way = real.root_path();
    std::string reason = ownerReason(way);
    for (const std::filesystem::path &part : real.relative_path()) {
        if (!reason.empty())
            break;
        way /= part;
        reason = ownerReason(way);
    }
    return reason;
}

std::string deviceReason(const std::filesystem::path &entry)
{
    std::filesystem::path device;
    if (std::string reason = wayReason(entry, device); !reason.empty())
        return reason;
    std::error_code error;
    if (!std::filesystem::is_directory(device, error))
        return {};
    std::filesystem::directory_iterator files(device, error);
    for (; !error && files != std::filesystem::directory_iterator(); files.increment(error)) {
        if (files->is_symlink(error))
            continue;
        if (std::string reason = ownerReason(files->path()); !reason.empty())
            return reason;
    }
    return error ? "cannot read " + device.native() + ": " + error.message() : std::string();
}

} // namespace

std::string untrustedReason(const std::filesystem::path &folder)
{
    std::filesystem::path real;
    if (std::string reason = wayReason(folder, real); !reason.empty())
        return reason;
    std::error_code error;
    std::filesystem::directory_iterator entries(real, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (std::string reason = deviceReason(entries->path()); !reason.empty())
            return reason;
    }
    return error ? "cannot read " + real.native() + ": " + error.message() : std::string();
}
