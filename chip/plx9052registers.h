#pragma once

#include <array>
#include <cstdint>

// The PLX PCI 9052's local configuration registers as region 0 (memory) and
// region 1 (I/O) show them, their bits and fields, and the serial EEPROM they
// are loaded from. The chip model, tarnwellctl's decoders and the device
// server take the chip's layout from here alone; docs/development.md says
// where each fact comes from and which are unconfirmed.
namespace plx9052 {

// Region 0 and region 1 each hold the registers, 128 bytes.
inline constexpr uint32_t kLocalRegisterBytes = 128;
inline constexpr int kLocalSpaces = 4;
// Region 2 + n is local space n.
inline constexpr int kFirstLocalSpaceRegion = 2;
inline constexpr int kRegions = 6;

inline constexpr uint8_t kRevision9050 = 1;
inline constexpr uint8_t kRevision9052 = 2;

// Register offsets.
inline constexpr uint32_t LAS0RR = 0x00; // local space 0 range; 1-3 follow
inline constexpr uint32_t EROMRR = 0x10; // expansion ROM range
inline constexpr uint32_t LAS0BA = 0x14; // local space 0 base; 1-3 follow
inline constexpr uint32_t EROMBA = 0x24;
inline constexpr uint32_t LAS0BRD = 0x28; // local space 0 bus descriptor; 1-3 follow
inline constexpr uint32_t EROMBRD = 0x38;
inline constexpr uint32_t CS0BASE = 0x3C; // chip select 0 base; 1-3 follow
inline constexpr uint32_t INTCSR = 0x4C;
inline constexpr uint32_t CNTRL = 0x50;

constexpr uint32_t lasRange(int space)
{
    return LAS0RR + 4 * static_cast<uint32_t>(space);
}
constexpr uint32_t lasBase(int space)
{
    return LAS0BA + 4 * static_cast<uint32_t>(space);
}
constexpr uint32_t lasDescriptor(int space)
{
    return LAS0BRD + 4 * static_cast<uint32_t>(space);
}
constexpr uint32_t chipSelectBase(int select)
{
    return CS0BASE + 4 * static_cast<uint32_t>(select);
}

struct LocalRegister
{
    const char *name;
    uint32_t offset;
};

// All 21, in address order; CNTRL is the last.
inline constexpr std::array<LocalRegister, 21> kLocalRegisters {{
    {"LAS0RR", 0x00},
    {"LAS1RR", 0x04},
    {"LAS2RR", 0x08},
    {"LAS3RR", 0x0C},
    {"EROMRR", 0x10},
    {"LAS0BA", 0x14},
    {"LAS1BA", 0x18},
    {"LAS2BA", 0x1C},
    {"LAS3BA", 0x20},
    {"EROMBA", 0x24},
    {"LAS0BRD", 0x28},
    {"LAS1BRD", 0x2C},
    {"LAS2BRD", 0x30},
    {"LAS3BRD", 0x34},
    {"EROMBRD", 0x38},
    {"CS0BASE", 0x3C},
    {"CS1BASE", 0x40},
    {"CS2BASE", 0x44},
    {"CS3BASE", 0x48},
    {"INTCSR", 0x4C},
    {"CNTRL", 0x50},
}};

// Range registers (LASxRR, EROMRR). The set bits of the mask are the PCI
// address bits the space decodes; the space is ~mask + 1 bytes (within the
// chip's 28 address bits), and a range of 0 leaves the space out.
namespace range {
inline constexpr uint32_t kIo = 1u << 0; // the space is I/O, else memory
inline constexpr uint32_t kMemoryLocationMask = 3u << 1; // 00 anywhere in 32 bits, 01 below 1 MiB
inline constexpr uint32_t kPrefetchable = 1u << 3;
inline constexpr uint32_t kMemoryMask = 0x0FFFFFF0;
inline constexpr uint32_t kIoMask = 0x0FFFFFFC;
inline constexpr uint32_t kRomMask = 0x0FFFF800;
inline constexpr uint32_t kAddressBits = 0x0FFFFFFF;
} // namespace range

// Base registers (LASxBA, EROMBA): the local address the space starts at.
namespace base {
inline constexpr uint32_t kEnable = 1u << 0; // the space decodes
inline constexpr uint32_t kMemoryRemapMask = 0x0FFFFFF0;
inline constexpr uint32_t kIoRemapMask = 0x0FFFFFFC;
} // namespace base

// Bus region descriptors (LASxBRD, EROMBRD): the local bus cycles of a space.
namespace descriptor {
inline constexpr uint32_t kBurst = 1u << 0;
inline constexpr uint32_t kReadyEnable = 1u << 1; // READY# input ends cycles
inline constexpr uint32_t kBtermEnable = 1u << 2; // BTERM# input ends bursts
inline constexpr int kPrefetchCountShift = 3; // 00 none, 01 4, 10 8, 11 16 longwords
inline constexpr uint32_t kPrefetchCountMask = 3u << kPrefetchCountShift;
inline constexpr uint32_t kPrefetchCountEnable = 1u << 5;
// Wait states: read address to data, read data to data, read data to next
// address, write address to data, write data to data.
inline constexpr int kNradShift = 6;
inline constexpr uint32_t kNradMask = 0x1Fu << kNradShift;
inline constexpr int kNrddShift = 11;
inline constexpr uint32_t kNrddMask = 3u << kNrddShift;
inline constexpr int kNxdaShift = 13;
inline constexpr uint32_t kNxdaMask = 3u << kNxdaShift;
inline constexpr int kNwadShift = 15;
inline constexpr uint32_t kNwadMask = 0x1Fu << kNwadShift;
inline constexpr int kNwddShift = 20;
inline constexpr uint32_t kNwddMask = 3u << kNwddShift;
inline constexpr int kBusWidthShift = 22; // 00 8 bits, 01 16 bits, 10 32 bits (unconfirmed)
inline constexpr uint32_t kBusWidthMask = 3u << kBusWidthShift;
inline constexpr uint32_t kBigEndian = 1u << 24;
inline constexpr uint32_t kBigEndianByteLane = 1u << 25; // the upper lanes, else the lower
inline constexpr int kReadStrobeDelayShift = 26; // clocks
inline constexpr uint32_t kReadStrobeDelayMask = 3u << kReadStrobeDelayShift;
inline constexpr int kWriteStrobeDelayShift = 28;
inline constexpr uint32_t kWriteStrobeDelayMask = 3u << kWriteStrobeDelayShift;
inline constexpr int kWriteHoldShift = 30; // clocks the write data is held
inline constexpr uint32_t kWriteHoldMask = 3u << kWriteHoldShift;
} // namespace descriptor

// Chip select base registers (CSxBASE): base and range in one, bit 0 enables.
namespace chipselect {
inline constexpr uint32_t kEnable = 1u << 0;
inline constexpr uint32_t kAddressMask = 0x0FFFFFFE;
} // namespace chipselect

// Interrupt control and status (INTCSR).
namespace intcsr {
inline constexpr uint32_t kLint1Enable = 1u << 0;
inline constexpr uint32_t kLint1ActiveHigh = 1u << 1;
inline constexpr uint32_t kLint1Status = 1u << 2; // read-only: LINTi1 is active
inline constexpr uint32_t kLint2Enable = 1u << 3;
inline constexpr uint32_t kLint2ActiveHigh = 1u << 4;
inline constexpr uint32_t kLint2Status = 1u << 5; // read-only
inline constexpr uint32_t kPciEnable = 1u << 6; // INTA# may be asserted
inline constexpr uint32_t kSoftware = 1u << 7; // a software interrupt
inline constexpr uint32_t kLint1Edge = 1u << 8; // LINTi1 latched on its edge, else level
inline constexpr uint32_t kLint2Edge = 1u << 9;
inline constexpr uint32_t kLint1Clear = 1u << 10; // write one: clears LINTi1's latch
inline constexpr uint32_t kLint2Clear = 1u << 11;
inline constexpr uint32_t kIsaMode = 1u << 12;
} // namespace intcsr

// Control (CNTRL): user I/O pins, PCI options, the EEPROM's pins, reload and reset.
namespace cntrl {
inline constexpr uint32_t kUserIoMask = 0x00000FFF; // UIO0-UIO3: select, direction, data
inline constexpr int kDecodeShift = 12;
inline constexpr uint32_t kDecodeMask = 3u << kDecodeShift;
inline constexpr uint32_t kDecodeBoth = 0u << kDecodeShift; // region 0 and region 1
inline constexpr uint32_t kDecodeMemoryOnly = 1u << kDecodeShift; // region 0 alone
inline constexpr uint32_t kDecodeIoOnly = 2u << kDecodeShift; // region 1 alone
inline constexpr uint32_t kPci21Features = 1u << 14;
inline constexpr uint32_t kReadWriteFlushMask = 0xFu << 15; // bits 15-18
inline constexpr int kRetryClocksShift = 19; // bits 19-22
inline constexpr uint32_t kLockEnable = 1u << 23;
inline constexpr uint32_t kEepromClock = 1u << 24;
inline constexpr uint32_t kEepromChipSelect = 1u << 25;
inline constexpr uint32_t kEepromDataIn = 1u << 26; // to the EEPROM
inline constexpr uint32_t kEepromDataOut = 1u << 27; // read-only: from the EEPROM
inline constexpr uint32_t kEepromPresent = 1u << 28; // read-only
inline constexpr uint32_t kReload = 1u << 29; // a 0-to-1 write reloads from the EEPROM
inline constexpr uint32_t kSoftwareReset = 1u << 30; // holds the local bus in reset while set
inline constexpr uint32_t kMaskRevision = 1u << 31;
} // namespace cntrl

// The serial EEPROM: a 93CS46-type Microwire part. A command is chip select
// raised, a start bit 1, a 2-bit opcode and a 6-bit address, each bit taken
// on the clock's rising edge; READ answers a dummy 0 and 16 data bits, most
// significant first.
namespace eeprom {
inline constexpr int kWords = 64;
inline constexpr int kAddressBits = 6;
inline constexpr uint8_t kOpcodeRead = 0b10;
inline constexpr uint8_t kOpcodeWrite = 0b01;
inline constexpr uint8_t kOpcodeErase = 0b11;
inline constexpr uint8_t kOpcodeExtended = 0b00; // the address's top two bits say which:
inline constexpr uint8_t kExtendedDisable = 0b00; // EWDS
inline constexpr uint8_t kExtendedWriteAll = 0b01; // WRAL
inline constexpr uint8_t kExtendedEraseAll = 0b10; // ERAL
inline constexpr uint8_t kExtendedEnable = 0b11; // EWEN

// The words the chip loads. Words 0 and 1 are confirmed; the rest follow the
// pattern of the chip's siblings.
inline constexpr int kDeviceIdWord = 0;
inline constexpr int kVendorIdWord = 1;
inline constexpr int kClassCodeWord = 2; // class code bits 23:8
inline constexpr int kClassRevisionWord = 3; // class code bits 7:0 high, revision low
inline constexpr int kSubsystemIdWord = 4;
inline constexpr int kSubsystemVendorWord = 5;
inline constexpr int kLatencyGrantWord = 6; // maximum latency high, minimum grant low
inline constexpr int kInterruptWord = 7; // interrupt pin high, interrupt line low
// Each local register, high half then low half, LAS0RR first, CNTRL last.
inline constexpr int kFirstRegisterWord = 8;
inline constexpr int kLoadedWords = kFirstRegisterWord + 2 * 21;

constexpr int registerHighWord(uint32_t offset)
{
    return kFirstRegisterWord + 2 * static_cast<int>(offset / 4);
}
constexpr int registerLowWord(uint32_t offset)
{
    return registerHighWord(offset) + 1;
}
} // namespace eeprom

} // namespace plx9052
