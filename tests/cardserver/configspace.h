// The card's PCI configuration header (type 0, 256 bytes) as the bus sees it: the identity and the
// BARs the card gives, BARs sized by writing ones, read-only fields that keep their value, and a
// command register whose INTx-disable bit is read-only 0 as on a PCI 2.1 part, which lacks it.
#pragma once

#include "card.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cardserver {

class ConfigSpace
{
public:
    static constexpr size_t size = 256;

    ConfigSpace(const PciIdentity &identity, const Bars &bars);

    // OFFSET and the length of the span must lie inside the 256 bytes.
    void read(size_t offset, std::span<std::byte> out) const;
    void write(size_t offset, std::span<const std::byte> in);
    // Back to the values after power-on.
    void reset();

private:
    std::array<uint8_t, size> m_initial {};
    std::array<uint8_t, size> m_writable {};
    std::array<uint8_t, size> m_bytes {};
};

} // namespace cardserver
