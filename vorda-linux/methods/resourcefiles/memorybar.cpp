#include "memorybar.h"

#include "report.h"
#include "sigbusguard.h"

#include <cerrno>

MemoryBar::MemoryBar(std::string device, std::filesystem::path path, FileDescriptor file,
    uint64_t start, uint64_t length)
    : Bar(length)
    , m_device(std::move(device))
    , m_path(std::move(path))
    , m_file(std::move(file))
    , m_pageOffset(start % pageSize())
{ }

int MemoryBar::read(uint64_t offset, int width, uint32_t &value)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    return guardedLoad(base + offset, width, value) ? 0 : withdrawn();
}

int MemoryBar::write(uint64_t offset, int width, uint32_t value)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    return guardedStore(base + offset, width, value) ? 0 : withdrawn();
}

int MemoryBar::bytes(unsigned char *&base)
{
    if (!m_mapping) {
        if (const int error = map(); error != 0) {
            if (!m_reported)
                reportSystemError(m_device, "cannot map", m_path, error);
            m_reported = true;
            return error;
        }
    }
    base = m_mapping.bytes() + m_pageOffset;
    return 0;
}

int MemoryBar::withdrawn()
{
    // The kernel will not map the pages again while a driver holds them; the
    // next access maps anew and says why not.
    m_mapping = Mapping();
    return kMappingWithdrawn;
}

int MemoryBar::map()
{
    m_mapping = Mapping::map(m_file.get(), m_pageOffset + length());
    return m_mapping ? 0 : errno;
}
