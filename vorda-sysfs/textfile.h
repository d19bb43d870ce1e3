#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Small sysfs attribute files, read and written whole. Both return 0 or
// the errno of the failure.
int readTextFile(const std::filesystem::path &path, std::string &contents);
int writeTextFile(const std::filesystem::path &path, std::string_view contents);
