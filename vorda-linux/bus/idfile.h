#pragma once

#include "filedescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The ID a device's ID file (vendor, device, subsystem_vendor, subsystem_device) holds, as the
// kernel writes it: "0x10b5\n". Nothing for any other text.
std::optional<uint16_t> parseId(const std::string &text);

// The ID in the file. Nothing when the file cannot be read (error is then its errno) or holds no
// ID (error 0).
std::optional<uint16_t> readIdFile(const std::filesystem::path &file, int &error);
// The same, for the file in a device's folder held open (openDeviceFolder).
std::optional<uint16_t> readIdFileIn(
    const FileDescriptor &folder, const std::filesystem::path &name, int &error);

// An ID as a message shows it, "10b5", or "?" for none.
std::string idText(const std::optional<uint16_t> &id);
