#pragma once

#include "bar.h"
#include "filedescriptor.h"
#include "mapping.h"

#include <filesystem>
#include <string>

// A memory BAR, mapped from its sysfs resourceN file at the first access and kept
// until the card is closed. The kernel maps whole pages from the page that
// holds the BAR's start, so the BAR's byte 0 lies at the start's offset
// within that page. A mapping that fails is reported once; the BAR then
// reads 0xFFFF.
class MemoryBar : public Bar
{
public:
    MemoryBar(std::string device, std::filesystem::path path, FileDescriptor file, uint64_t start,
        uint64_t length);

    uint16_t read(uint64_t offset) override;
    void write(uint64_t offset, uint16_t value) override;

private:
    unsigned char *bytes();
    void map();

    std::string m_device;
    std::filesystem::path m_path;
    FileDescriptor m_file;
    uint64_t m_pageOffset;
    Mapping m_mapping;
    bool m_mapFailed = false;
};
