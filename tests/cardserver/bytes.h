// Little-endian fields read from and appended to a message's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cardserver {

// Reads fields in order; a read past the end gives 0 and marks the reader failed, so a parser
// reads every field and checks once.
class ByteReader
{
public:
    explicit ByteReader(std::span<const std::byte> bytes)
        : m_bytes(bytes)
    { }
    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t u16() { return static_cast<uint16_t>(take(2)); }
    uint32_t u32() { return static_cast<uint32_t>(take(4)); }
    uint64_t u64() { return take(8); }
    std::span<const std::byte> rest() const { return m_bytes.subspan(m_position); }
    size_t remaining() const { return m_bytes.size() - m_position; }
    bool ok() const { return m_ok; }

private:
    uint64_t take(size_t width)
    {
        if (remaining() < width) {
            m_ok = false;
            m_position = m_bytes.size();
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= uint64_t(std::to_integer<uint8_t>(m_bytes[m_position + i])) << (8 * i);
        m_position += width;
        return value;
    }

    std::span<const std::byte> m_bytes;
    size_t m_position = 0;
    bool m_ok = true;
};

class ByteWriter
{
public:
    ByteWriter &u16(uint16_t value) { return put(value, 2); }
    ByteWriter &u32(uint32_t value) { return put(value, 4); }
    ByteWriter &u64(uint64_t value) { return put(value, 8); }
    ByteWriter &bytes(std::span<const std::byte> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<std::byte> take() { return std::move(m_bytes); }

private:
    ByteWriter &put(uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            m_bytes.push_back(std::byte(uint8_t(value >> (8 * i))));
        return *this;
    }

    std::vector<std::byte> m_bytes;
};

} // namespace cardserver
