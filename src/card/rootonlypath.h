#pragma once

#include <filesystem>
#include <string>

// Why a user other than root could change the file at path, or "" when none
// can: every folder from / down to it, as written and as it really is with
// every link resolved, and the file itself, must be root's and writable by
// no group and no other user, but for a sticky folder (/tmp) followed by a
// folder of root's. A link is judged by the folder that holds it and by where
// it leads. For root's loader, which must never run a library
// that someone else could have put in its way.
std::string rootOnlyReason(const std::filesystem::path &path);
