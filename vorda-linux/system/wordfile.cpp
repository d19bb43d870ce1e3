#include "wordfile.h"

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace {

int failure(ssize_t count)
{
    return count < 0 ? errno : EIO;
}

} // namespace

int readFileSized(int descriptor, uint64_t position, int width, uint32_t &value)
{
    unsigned char bytes[sizeof(uint32_t)] = {};
    const auto size = static_cast<std::size_t>(width);
    const ssize_t count = pread(descriptor, bytes, size, static_cast<off_t>(position));
    if (count != static_cast<ssize_t>(size))
        return failure(count);
    value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return 0;
}

int writeFileSized(int descriptor, uint64_t position, int width, uint32_t value)
{
    unsigned char bytes[sizeof(uint32_t)];
    const auto size = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    const ssize_t count = pwrite(descriptor, bytes, size, static_cast<off_t>(position));
    return count == static_cast<ssize_t>(size) ? 0 : failure(count);
}

int readFileWord(int descriptor, uint64_t position, uint16_t &word)
{
    uint32_t value = 0;
    if (const int error = readFileSized(descriptor, position, sizeof word, value); error != 0)
        return error;
    word = static_cast<uint16_t>(value);
    return 0;
}

int writeFileWord(int descriptor, uint64_t position, uint16_t value)
{
    return writeFileSized(descriptor, position, sizeof value, value);
}
