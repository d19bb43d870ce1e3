// The emulated devices that stand in for cards in the guests, with the IDs and regions QEMU gives
// them, and the user the guests run pieces of a test as.
#pragma once

#include <cstdint>
#include <sys/types.h>

// The rtl8139 decodes its registers twice: BAR 0 in I/O space, BAR 1 in memory space.
inline constexpr int32_t rtlVendor = 0x10EC;
inline constexpr int32_t rtlDevice = 0x8139;
inline constexpr int32_t rtlIoRegion = 0;
inline constexpr int32_t rtlMemRegion = 1;
// ivshmem-plain puts the host's shared file behind BAR 2.
inline constexpr int32_t shmVendor = 0x1AF4;
inline constexpr int32_t shmDevice = 0x1110;
inline constexpr int32_t shmRegion = 2;
// QEMU's own devices, under Red Hat's vendor ID: the NVMe controller among them.
inline constexpr int32_t qemuVendor = 0x1B36;
inline constexpr int32_t nvmeDevice = 0x0010;

// What a word access gives when it fails.
inline constexpr uint16_t noValue = 0xFFFF;
inline constexpr uid_t nobody = 65534;
