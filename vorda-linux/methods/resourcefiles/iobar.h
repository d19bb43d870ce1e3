#pragma once

#include "bar.h"
#include "filedescriptor.h"

// An I/O BAR: the kernel turns 1-, 2- and 4-byte reads and writes of its
// sysfs resourceN file at offset k into in and out instructions of that
// width at the BAR's port k.
class IoBar : public Bar
{
public:
    IoBar(FileDescriptor file, uint64_t length)
        : Bar(length)
        , m_file(std::move(file))
    { }

    int read(uint64_t offset, int width, uint32_t &value) override;
    int write(uint64_t offset, int width, uint32_t value) override;

private:
    FileDescriptor m_file;
};
