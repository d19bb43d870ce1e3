#pragma once

#include <cstdint>

// The bridge chip that the cards are built around, the PLX PCI 9052: the IDs
// it is found by on the bus, the region its registers are reached in (the
// bridge's local address space 1) and the offset of the last word there.
// The program, both card libraries and the udev rules (made from their
// templates by cmake/Chip.cmake) take it from here alone.
inline constexpr int32_t kPlxVendorId = 0x10B5;
inline constexpr int32_t kPlx9052DeviceId = 0x9050;
inline constexpr int32_t kRegisterRegion = 3;
inline constexpr int32_t kLastOffset = 0xFE;
