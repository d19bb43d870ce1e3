#include "filebar.h"

#include "report.h"
#include "wordfile.h"

#include <cerrno>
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
    const uint64_t needed = m_position + length();
    struct stat status;
    if (fstat(m_file.get(), &status) != 0)
        return errno;
    if (static_cast<uint64_t>(status.st_size) >= needed) {
        m_shortReported = false;
        return 0;
    }
    if (!m_shortReported)
        report(m_device,
            "cannot reach " + m_path.native() + ": the file holds " + std::to_string(status.st_size)
                + " bytes, the BAR needs " + std::to_string(needed));
    m_shortReported = true;
    return kFileTooShort;
}

int FileBar::read(uint64_t offset, uint16_t &word)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    return readFileWord(m_file.get(), m_position + offset, word);
}

int FileBar::write(uint64_t offset, uint16_t value)
{
    if (const int error = holdsBar(); error != 0)
        return error;
    return writeFileWord(m_file.get(), m_position + offset, value);
}
