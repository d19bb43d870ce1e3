#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The kernel's log as /dev/kmsg gives it (readable by root, or by all where
// dmesg is not restricted): one record per line, "level,sequence,time,flags;
// text", continuation lines beginning with a blank.
inline const std::filesystem::path kKernelLog = "/dev/kmsg";

// The text of the latest record that matches, or empty when none does or the
// log cannot be read. Reads what the log holds now, without waiting.
std::string latestKernelMessage(const std::function<bool(std::string_view text)> &matches,
    const std::filesystem::path &log = kKernelLog);
