#include "wordfile.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace {

int failure(ssize_t count)
{
    return count < 0 ? errno : EIO;
}

} // namespace

int readFileWord(int descriptor, uint64_t position, uint16_t &word)
{
    unsigned char bytes[sizeof(uint16_t)];
    const ssize_t count = pread(descriptor, bytes, sizeof bytes, static_cast<off_t>(position));
    if (count != sizeof bytes)
        return failure(count);
    word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return 0;
}

int writeFileWord(int descriptor, uint64_t position, uint16_t value)
{
    const unsigned char bytes[sizeof(uint16_t)]
        = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    const ssize_t count = pwrite(descriptor, bytes, sizeof bytes, static_cast<off_t>(position));
    return count == sizeof bytes ? 0 : failure(count);
}
