#include "iobar.h"

#include <cstring>
#include <unistd.h>

uint16_t IoBar::read(uint64_t offset)
{
    unsigned char bytes[sizeof(uint16_t)];
    if (pread(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(offset)) != sizeof bytes)
        return 0xFFFF;
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void IoBar::write(uint64_t offset, uint16_t value)
{
    unsigned char bytes[sizeof(uint16_t)];
    std::memcpy(bytes, &value, sizeof bytes);
    // The library reports no failed write; the next read shows it.
    [[maybe_unused]] const ssize_t written
        = pwrite(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(offset));
}
