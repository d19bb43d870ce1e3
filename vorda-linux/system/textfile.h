#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Small sysfs attribute files, read and written whole, opened as
// openDeviceFile does. Both return 0, the errno of the failure or one of
// devicefile.h's reasons; a file longer than an attribute can be
// (kTextLimit) is not read, so that no tree can make the library read
// without end.
inline constexpr std::size_t kTextLimit = 4096;
int readTextFile(const std::filesystem::path &path, std::string &contents);
int writeTextFile(const std::filesystem::path &path, std::string_view contents);
