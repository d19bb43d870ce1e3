#pragma once

#include <filesystem>
#include <string>

// Why a user other than root could change what the library would read and
// write in the tree of devices at folder: a folder on the way from / to it,
// an entry in it, a folder on the way to what an entry links to, or a file
// in a device folder that is not owned by root or is writable by its group
// or by others. Empty when no such user can. Links inside a device folder
// are passed over: the library never follows them.
std::string untrustedReason(const std::filesystem::path &folder);
