#include "rootonlypath.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace {

// Why another user could change the entry at path, or "". A folder that others may write to but
// whose sticky bit keeps them from what root owns in it (/tmp) sets sticky: its reason then holds
// only where no folder of root's follows it on the way.
std::string entryReason(const std::filesystem::path &path, bool &sticky)
{
    sticky = false;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "cannot check " + path.native() + ": " + std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return {};
    if (status.st_uid != 0)
        return path.native() + " is owned by uid " + std::to_string(status.st_uid);
    sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
    if (status.st_mode & S_IWOTH)
        return path.native() + " is writable by every user";
    if (status.st_mode & S_IWGRP)
        return path.native() + " is writable by its group (gid " + std::to_string(status.st_gid)
            + ")";
    sticky = false;
    return {};
}

bool isFolder(const std::filesystem::path &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string wayReason(const std::filesystem::path &path)
{
    std::filesystem::path way = path.root_path();
    bool sticky = false;
    std::string held = entryReason(way, sticky);
    if (!held.empty() && !sticky)
        return held;
    for (const std::filesystem::path &part : path.relative_path()) {
        if (part.empty())
            continue;
        way /= part;
        // Past a sticky folder only a folder of its own, not a link or a file someone else could
        // have put there first under that name.
        if (!held.empty() && !isFolder(way))
            return held;
        held = entryReason(way, sticky);
        if (!held.empty() && !sticky)
            return held;
    }
    return held;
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
