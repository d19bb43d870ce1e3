#include "configspace.h"

namespace cardserver {

namespace {

constexpr size_t commandOffset = 0x04;
constexpr size_t firstBarOffset = 0x10;
constexpr size_t interruptLineOffset = 0x3C;
// I/O and memory decoding, bus mastering, parity error response, SERR#; not bit 10, INTx disable.
constexpr uint16_t writableCommand = 0x0147;

void put(
    std::array<uint8_t, ConfigSpace::size> &bytes, size_t offset, uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

ConfigSpace::ConfigSpace(const PciIdentity &identity, const Bars &bars)
{
    put(m_initial, 0x00, identity.vendor, 2);
    put(m_initial, 0x02, identity.device, 2);
    put(m_initial, 0x08, identity.revision, 1);
    put(m_initial, 0x09, identity.classCode, 3);
    put(m_initial, 0x2C, identity.subsystemVendor, 2);
    put(m_initial, 0x2E, identity.subsystemDevice, 2);
    put(m_initial, 0x3D, identity.interruptPin, 1);

    put(m_writable, commandOffset, writableCommand, 2);
    put(m_writable, 0x0C, 0xFF, 1); // cache line size
    put(m_writable, 0x0D, 0xFF, 1); // latency timer
    put(m_writable, interruptLineOffset, 0xFF, 1);
    for (size_t i = 0; i < bars.size(); ++i) {
        const Bar &bar = bars[i];
        if (bar.size == 0)
            continue;
        // The address bits above the size are the base; the low bits say what the BAR is.
        const uint32_t flags = bar.io ? 0x1 : (bar.prefetchable ? 0x8 : 0x0);
        const uint32_t lowBits = bar.io ? 0x3 : 0xF;
        const uint32_t base = static_cast<uint32_t>(~(bar.size - 1)) & ~lowBits;
        put(m_initial, firstBarOffset + 4 * i, flags, 4);
        put(m_writable, firstBarOffset + 4 * i, base, 4);
    }
    reset();
}

void ConfigSpace::read(size_t offset, std::span<std::byte> out) const
{
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::byte(m_bytes[offset + i]);
}

void ConfigSpace::write(size_t offset, std::span<const std::byte> in)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const uint8_t mask = m_writable[offset + i];
        const uint8_t value = std::to_integer<uint8_t>(in[i]);
        m_bytes[offset + i] = static_cast<uint8_t>((m_bytes[offset + i] & ~mask) | (value & mask));
    }
}

void ConfigSpace::reset()
{
    m_bytes = m_initial;
}

} // namespace cardserver
