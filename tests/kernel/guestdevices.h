// The devices of the guests' emulated machines, with their IDs and regions: the model card, and
// the QEMU devices that stand in where the model cannot; and the user the guests run pieces of a
// test as.
#pragma once

#include <cstdint>
#include <sys/types.h>

// The model PLX 9052 card (tests/cardserver) under the chip's own IDs: its local registers in
// memory (region 0) and in I/O (region 1), 128 bytes each, and the RAM behind local space 1
// (region 3), which its EEPROM sizes in LAS1RR; it has no other region.
inline constexpr int32_t plxVendor = 0x10B5;
inline constexpr int32_t plxDevice = 0x9050;
inline constexpr int32_t registerMemRegion = 0;
inline constexpr int32_t registerIoRegion = 1;
inline constexpr int32_t registerBytes = 128;
inline constexpr int32_t ramRegion = 3;
// QEMU's own devices, under Red Hat's vendor ID: the NVMe controller among them.
inline constexpr int32_t qemuVendor = 0x1B36;
inline constexpr int32_t nvmeDevice = 0x0010;

// What a word access gives when it fails.
inline constexpr uint16_t noValue = 0xFFFF;
inline constexpr uid_t nobody = 65534;
