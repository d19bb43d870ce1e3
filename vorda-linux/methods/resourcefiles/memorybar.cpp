#include "memorybar.h"

#include "report.h"
#include "sigbusguard.h"

#include <cerrno>
#include <unistd.h>

namespace {

uint64_t pageSize()
{
    return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

MemoryBar::MemoryBar(std::string device, std::filesystem::path path, FileDescriptor file,
    uint64_t start, uint64_t length)
    : Bar(length)
    , m_device(std::move(device))
    , m_path(std::move(path))
    , m_file(std::move(file))
    , m_pageOffset(start % pageSize())
{ }

int MemoryBar::read(uint64_t offset, uint16_t &word)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    return guardedLoad(base + offset, word) ? 0 : withdrawn();
}

int MemoryBar::write(uint64_t offset, uint16_t value)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    return guardedStore(base + offset, value) ? 0 : withdrawn();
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
    const uint64_t page = pageSize();
    const uint64_t needed = m_pageOffset + length();
    const uint64_t mapped = (needed + page - 1) / page * page;

    m_mapping = Mapping::map(m_file.get(), mapped);
    return m_mapping ? 0 : errno;
}
