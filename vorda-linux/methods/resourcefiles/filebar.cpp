#include "filebar.h"

#include "report.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

FileBar::FileBar(std::string device, std::filesystem::path path, FileDescriptor file,
    uint64_t position, uint64_t length)
    : Bar(length)
    , m_device(std::move(device))
    , m_path(std::move(path))
    , m_file(std::move(file))
    , m_position(position)
{ }

int FileBar::holdsBar()
{
    struct stat status;
    if (fstat(m_file.get(), &status) != 0)
        return errno;
    const auto size = static_cast<uint64_t>(status.st_size);
    // Compared without the sum, which a `resource` line whose end lies near
    // 2^64 would wrap.
    if (m_position <= size && length() <= size - m_position) {
        m_shortReported = false;
        return 0;
    }
    if (!m_shortReported) {
        const bool wraps = length() > UINT64_MAX - m_position;
        report(m_device,
            "cannot reach " + m_path.native() + ": the file holds " + std::to_string(size)
                + " bytes, the BAR needs "
                + (wraps ? "more than " + std::to_string(UINT64_MAX)
                         : std::to_string(m_position + length())));
    }
    m_shortReported = true;
    return kFileTooShort;
}

namespace {

int failure(ssize_t count)
{
    return count < 0 ? errno : EIO;
}

} // namespace

int FileBar::read(uint64_t offset, uint16_t &word)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    unsigned char bytes[sizeof(uint16_t)];
    const ssize_t count
        = pread(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(m_position + offset));
    if (count != sizeof bytes)
        return failure(count);
    std::memcpy(&word, bytes, sizeof word);
    return 0;
}

int FileBar::write(uint64_t offset, uint16_t value)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    unsigned char bytes[sizeof(uint16_t)];
    std::memcpy(bytes, &value, sizeof bytes);
    const ssize_t count
        = pwrite(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(m_position + offset));
    return count == sizeof bytes ? 0 : failure(count);
}
