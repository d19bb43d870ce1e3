#include "iobar.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

int failure(ssize_t count)
{
    return count < 0 ? errno : EIO;
}

} // namespace

int IoBar::read(uint64_t offset, uint16_t &word)
{
    unsigned char bytes[sizeof(uint16_t)];
    const ssize_t count = pread(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(offset));
    if (count != sizeof bytes)
        return failure(count);
    std::memcpy(&word, bytes, sizeof word);
    return 0;
}

int IoBar::write(uint64_t offset, uint16_t value)
{
    unsigned char bytes[sizeof(uint16_t)];
    std::memcpy(bytes, &value, sizeof bytes);
    const ssize_t count = pwrite(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(offset));
    return count == sizeof bytes ? 0 : failure(count);
}
