#pragma once

#include <cstddef>
#include <sys/types.h>

// The system's page size, the unit that a mapping is made in.
std::size_t pageSize();

// A shared read-write mapping of a file, unmapped when its owner lets go.
class Mapping
{
public:
    Mapping() = default;
    ~Mapping();
    Mapping(Mapping &&other) noexcept;
    Mapping &operator=(Mapping &&other) noexcept;
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;

    // Maps the whole pages that hold length bytes from the file's byte at
    // offset, a multiple of the page size. On failure the mapping is empty
    // and errno tells why.
    static Mapping map(int descriptor, std::size_t length, off_t offset = 0);

    unsigned char *bytes() const { return static_cast<unsigned char *>(m_address); }
    explicit operator bool() const { return m_address != nullptr; }

private:
    Mapping(void *address, std::size_t length)
        : m_address(address)
        , m_length(length)
    { }

    void *m_address = nullptr;
    std::size_t m_length = 0;
};
