// Little-endian fields laid out as the client lays them out, for the server's tests.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <span>

class Bytes
{
public:
    Bytes &u16(quint16 value) { return put(value, 2); }
    Bytes &u32(quint32 value) { return put(value, 4); }
    Bytes &u64(quint64 value) { return put(value, 8); }
    Bytes &text(const QByteArray &text)
    {
        m_bytes += text;
        return *this;
    }
    operator QByteArray() const { return m_bytes; }

private:
    Bytes &put(quint64 value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes += char(value >> (8 * i));
        return *this;
    }
    QByteArray m_bytes;
};

inline std::span<const std::byte> bytesOf(const QByteArray &bytes)
{
    return std::as_bytes(std::span(bytes.constData(), size_t(bytes.size())));
}
