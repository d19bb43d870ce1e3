#pragma once

#include "bar.h"
#include "filedescriptor.h"
#include "mapping.h"

#include <filesystem>
#include <string>

// A memory BAR, mapped from its sysfs resourceN file at the first access and kept
// until the card is closed. The kernel maps whole pages from the page that
// holds the BAR's start, so the BAR's byte 0 lies at the start's offset
// within that page. A mapping that cannot be made fails the access and is
// tried again at the next one (a driver may let the region go); the first
// such failure is reported on stderr. An access that the kernel answers with
// SIGBUS, having withdrawn the mapping, fails too and drops the mapping.
class MemoryBar : public Bar
{
public:
    MemoryBar(std::string device, std::filesystem::path path, FileDescriptor file, uint64_t start,
        uint64_t length);

    int read(uint64_t offset, int width, uint32_t &value) override;
    int write(uint64_t offset, int width, uint32_t value) override;

private:
    // The BAR's byte 0 in the mapping, made now when there is none.
    int bytes(unsigned char *&base);
    int map();
    int withdrawn();

    std::string m_device;
    std::filesystem::path m_path;
    FileDescriptor m_file;
    uint64_t m_pageOffset;
    Mapping m_mapping;
    bool m_reported = false;
};
