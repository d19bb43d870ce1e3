#include "filebar.h"

#include "report.h"
#include "wordfile.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>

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

int FileBar::read(uint64_t offset, int width, uint32_t &value)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    return readFileSized(m_file.get(), m_position + offset, width, value);
}

int FileBar::write(uint64_t offset, int width, uint32_t value)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    return writeFileSized(m_file.get(), m_position + offset, width, value);
}
