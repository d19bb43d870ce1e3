#include "rootonlypath.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace {

std::string entryReason(const std::filesystem::path &path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "cannot check " + path.native() + ": " + std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return {};
    if (status.st_uid != 0)
        return path.native() + " is owned by uid " + std::to_string(status.st_uid);
    if (status.st_mode & S_IWOTH)
        return path.native() + " is writable by every user";
    if (status.st_mode & S_IWGRP)
        return path.native() + " is writable by its group (gid " + std::to_string(status.st_gid)
            + ")";
    return {};
}

std::string wayReason(const std::filesystem::path &path)
{
    std::filesystem::path way = path.root_path();
    if (std::string reason = entryReason(way); !reason.empty())
        return reason;
    for (const std::filesystem::path &part : path.relative_path()) {
        if (part.empty())
            continue;
        way /= part;
        if (std::string reason = entryReason(way); !reason.empty())
            return reason;
    }
    return {};
}

} // namespace

std::string rootOnlyReason(const std::filesystem::path &path)
{
    if (!path.is_absolute())
        return path.native() + " is not an absolute path";
    if (std::string reason = wayReason(path); !reason.empty())
        return reason;
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error)
        return "cannot resolve " + path.native() + ": " + error.message();
    return wayReason(real);
}
