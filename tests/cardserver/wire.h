// The vfio-user protocol's numbers as QEMU's client sends them: message header, commands, flags,
// and the VFIO region and interrupt indices and flags a PCI device uses. All fields are
// little-endian on the wire.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cardserver::wire {

inline constexpr size_t headerSize = 16; // id 2, command 2, size 4, flags 4, error 4

enum Command : uint16_t {
    Version = 1,
    DmaMap = 2,
    DmaUnmap = 3,
    DeviceGetInfo = 4,
    DeviceGetRegionInfo = 5,
    DeviceGetIrqInfo = 7,
    DeviceSetIrqs = 8,
    RegionRead = 9,
    RegionWrite = 10,
    DeviceReset = 13,
};

// Header flags: the message type in the low four bits, then no-reply and error.
inline constexpr uint32_t typeMask = 0xF;
inline constexpr uint32_t typeRequest = 0;
inline constexpr uint32_t typeReply = 1;
inline constexpr uint32_t noReply = 0x10;
inline constexpr uint32_t errorFlag = 0x20;

// The only protocol version there is.
inline constexpr uint16_t majorVersion = 0;
inline constexpr uint16_t minorVersion = 0;

// The largest region transfer the server takes, which it also announces.
inline constexpr uint32_t maxTransfer = 1024 * 1024;

// VFIO's device info flags.
inline constexpr uint32_t deviceFlagReset = 1u << 0;
inline constexpr uint32_t deviceFlagPci = 1u << 1;

// A PCI device's regions: six BARs, the expansion ROM, config space, VGA.
inline constexpr uint32_t romRegion = 6;
inline constexpr uint32_t configRegion = 7;
inline constexpr uint32_t regionCount = 9;
inline constexpr uint32_t regionFlagRead = 1u << 0;
inline constexpr uint32_t regionFlagWrite = 1u << 1;

// A PCI device's interrupt indices: INTx, MSI, MSI-X, error, request.
inline constexpr uint32_t intxIrq = 0;
inline constexpr uint32_t irqCount = 5;
inline constexpr uint32_t irqInfoEventfd = 1u << 0;
inline constexpr uint32_t irqInfoMaskable = 1u << 1;
inline constexpr uint32_t irqInfoAutomasked = 1u << 2;

// SET_IRQS flags: one data type and one action.
inline constexpr uint32_t irqDataNone = 1u << 0;
inline constexpr uint32_t irqDataBool = 1u << 1;
inline constexpr uint32_t irqDataEventfd = 1u << 2;
inline constexpr uint32_t irqDataMask = irqDataNone | irqDataBool | irqDataEventfd;
inline constexpr uint32_t irqActionMask = 1u << 3;
inline constexpr uint32_t irqActionUnmask = 1u << 4;
inline constexpr uint32_t irqActionTrigger = 1u << 5;
inline constexpr uint32_t irqActionMaskAll = irqActionMask | irqActionUnmask | irqActionTrigger;

} // namespace cardserver::wire
