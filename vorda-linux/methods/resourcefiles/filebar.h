#pragma once

#include "bar.h"
#include "filedescriptor.h"

#include <filesystem>
#include <string>

// A BAR kept in a regular file of a captured or built tree, not reached
// through sysfs: its byte 0 lies at position in the file. Read and written
// with pread and pwrite, never mapped, so that a file cut short cannot
// raise SIGBUS; every access first checks that the file still holds the
// whole BAR, so that no write grows the file. A file too short fails the
// access (kFileTooShort), said once on stderr until the file holds the BAR
// again.
class FileBar : public Bar
{
public:
    FileBar(std::string device, std::filesystem::path path, FileDescriptor file, uint64_t position,
        uint64_t length);

    int read(uint64_t offset, int width, uint32_t &value) override;
    int write(uint64_t offset, int width, uint32_t value) override;

private:
    // 0 when the file holds the whole BAR, else why not.
    int holdsBar();

    std::string m_device;
    std::filesystem::path m_path;
    FileDescriptor m_file;
    uint64_t m_position;
    bool m_shortReported = false;
};
