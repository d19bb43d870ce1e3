#include "filebar.h"

#include "report.h"

#include <cerrno>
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

bool FileBar::holdsBar()
{
    const uint64_t needed = m_position + length();
    struct stat status;
    if (fstat(m_file.get(), &status) != 0) {
        reportSystemError(m_device, "cannot reach", m_path, errno);
        return false;
    }
    if (static_cast<uint64_t>(status.st_size) >= needed) {
        m_shortReported = false;
        return true;
    }
    if (!m_shortReported)
        report(m_device,
            "cannot reach " + m_path.native() + ": the file holds " + std::to_string(status.st_size)
                + " bytes, the BAR needs " + std::to_string(needed));
    m_shortReported = true;
    return false;
}

uint16_t FileBar::read(uint64_t offset)
{
    unsigned char bytes[sizeof(uint16_t)];
    if (!holdsBar()
        || pread(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(m_position + offset))
            != sizeof bytes)
        return 0xFFFF;
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void FileBar::write(uint64_t offset, uint16_t value)
{
    if (!holdsBar())
        return;
    unsigned char bytes[sizeof(uint16_t)];
    std::memcpy(bytes, &value, sizeof bytes);
    // The library reports no failed write; the next read shows it.
    [[maybe_unused]] const ssize_t written
        = pwrite(m_file.get(), bytes, sizeof bytes, static_cast<off_t>(m_position + offset));
}
