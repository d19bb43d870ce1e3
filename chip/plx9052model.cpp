#include "plx9052model.h"

#include "chip.h"
#include "interruptlogic.h"
#include "localbus.h"
#include "registermasks.h"
#include "serialeeprom.h"

#include <optional>

namespace plx9052 {

namespace {

// What the chip shows without an EEPROM to load from.
constexpr uint32_t kDefaultClassCode = 0x068000; // bridge, other
constexpr uint8_t kDefaultInterruptPin = 1;
constexpr uint16_t kBlankWord = 0xFFFF;
constexpr uint16_t kCorruption = 0xA5A5;
constexpr int kRegisterWords = CNTRL / 4 + 1;

EepromImage fittedImage(const CardConfig &config)
{
    EepromImage words = config.eeprom;
    if (config.fitting == EepromFitting::Blank)
        words.fill(kBlankWord);
    if (config.fitting == EepromFitting::Corrupt) {
        for (int word = eeprom::kVendorIdWord + 1; word < eeprom::kWords; ++word)
            words[word] ^= kCorruption;
    }
    return words;
}

uint32_t allOnes(int width)
{
    return width == 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1;
}

bool validWidth(int width)
{
    return width == 1 || width == 2 || width == 4;
}

} // namespace

struct Chip::Parts
{
    explicit Parts(CardConfig card)
        : config(std::move(card))
        , buses {LocalBus(std::move(config.ram[0])), LocalBus(std::move(config.ram[1])),
              LocalBus(std::move(config.ram[2])), LocalBus(std::move(config.ram[3]))}
    {
        if (config.fitting != EepromFitting::Absent)
            serial.emplace(fittedImage(config), config.eepromWriteNs);
    }

    void load();
    uint32_t readRegister(uint32_t offset) const;
    void writeRegister(uint32_t offset, uint32_t value);
    bool accessRegisters(bool write, uint64_t offset, int width, uint32_t &value);
    bool accessSpace(int space, bool write, uint64_t offset, int width, uint32_t &value);
    bool access(int region, bool write, uint64_t offset, int width, uint32_t &value);
    RegionInfo region(int index) const;
    void tell();

    CardConfig config;
    std::optional<SerialEeprom> serial;
    std::array<LocalBus, kLocalSpaces> buses;
    InterruptLogic interrupts;
    std::array<uint32_t, kRegisterWords> registers {};
    PciIdentity identity;
    bool loadedFromEeprom = false;
    uint64_t now = 0;
    uint64_t accesses = 0;
    std::function<void(bool)> listener;
    bool toldAsserted = false;
};

void Chip::Parts::load()
{
    registers.fill(0);
    identity = PciIdentity {kPlxVendorId, kPlx9052DeviceId, config.revision, kDefaultClassCode, 0,
        0, kDefaultInterruptPin};
    if (serial)
        serial->drive(false, false, false, now);
    loadedFromEeprom = serial && serial->words()[eeprom::kDeviceIdWord] != kBlankWord;
    if (!loadedFromEeprom) {
        interrupts.load(0);
        return;
    }
    const EepromImage &words = serial->words();
    identity.deviceId = words[eeprom::kDeviceIdWord];
    identity.vendorId = words[eeprom::kVendorIdWord];
    identity.classCode = static_cast<uint32_t>(words[eeprom::kClassCodeWord]) << 8
        | words[eeprom::kClassRevisionWord] >> 8;
    identity.subsystemId = words[eeprom::kSubsystemIdWord];
    identity.subsystemVendorId = words[eeprom::kSubsystemVendorWord];
    identity.interruptPin = static_cast<uint8_t>(words[eeprom::kInterruptWord] >> 8);
    for (const LocalRegister &local : kLocalRegisters) {
        const uint32_t value = static_cast<uint32_t>(words[eeprom::registerHighWord(local.offset)])
                << 16
            | words[eeprom::registerLowWord(local.offset)];
        if (local.offset == INTCSR)
            interrupts.load(value);
        else
            registers[local.offset / 4] = value & writableBits(local.offset);
    }
    // The EEPROM's pins and the reset are the host's to drive, not the image's.
    registers[CNTRL / 4] &= ~(cntrl::kEepromClock | cntrl::kEepromChipSelect | cntrl::kEepromDataIn
        | cntrl::kSoftwareReset);
}

uint32_t Chip::Parts::readRegister(uint32_t offset) const
{
    if (offset > CNTRL)
        return 0;
    if (offset == INTCSR)
        return interrupts.read();
    uint32_t value = registers[offset / 4] & writableBits(offset);
    if (offset == CNTRL) {
        if (!serial || serial->dataOut(now))
            value |= cntrl::kEepromDataOut;
        if (loadedFromEeprom)
            value |= cntrl::kEepromPresent;
    }
    return value;
}

void Chip::Parts::writeRegister(uint32_t offset, uint32_t value)
{
    if (offset == INTCSR) {
        interrupts.write(value);
        return;
    }
    if (offset > CNTRL)
        return;
    registers[offset / 4] = value & writableBits(offset);
    if (offset != CNTRL)
        return;
    if (serial)
        serial->drive(value & cntrl::kEepromChipSelect, value & cntrl::kEepromClock,
            value & cntrl::kEepromDataIn, now);
    if (value & cntrl::kReload)
        load();
}

bool Chip::Parts::accessRegisters(bool write, uint64_t offset, int width, uint32_t &value)
{
    // Each register the access touches, its bytes merged into what it holds.
    uint32_t result = 0;
    for (uint64_t first = offset & ~uint64_t(3); first < offset + width; first += 4) {
        const auto registerOffset = static_cast<uint32_t>(first);
        uint32_t word = readRegister(registerOffset);
        for (int lane = 0; lane < 4; ++lane) {
            const uint64_t byte = first + lane;
            if (byte < offset || byte >= offset + width)
                continue;
            const int shift = 8 * static_cast<int>(byte - offset);
            if (write) {
                word &= ~(0xFFu << 8 * lane);
                word |= (value >> shift & 0xFF) << 8 * lane;
            } else {
                result |= (word >> 8 * lane & 0xFF) << shift;
            }
        }
        if (write)
            writeRegister(registerOffset, word);
    }
    if (!write)
        value = result;
    return true;
}

bool Chip::Parts::accessSpace(int space, bool write, uint64_t offset, int width, uint32_t &value)
{
    if (!(registers[lasBase(space) / 4] & base::kEnable))
        return false;
    // The local bus held in reset carries no cycle; a read finds it floating.
    const bool inReset = registers[CNTRL / 4] & cntrl::kSoftwareReset;
    LocalBus &bus = buses[space];
    uint32_t result = 0;
    for (int byte = 0; byte < width; ++byte) {
        const auto at = static_cast<uint32_t>(offset + byte);
        if (write) {
            if (!inReset)
                bus.write(at, static_cast<uint8_t>(value >> 8 * byte), config.faults);
        } else {
            result |= static_cast<uint32_t>(inReset ? 0xFF : bus.read(at, config.faults))
                << 8 * byte;
        }
    }
    if (!write)
        value = result;
    return true;
}

bool Chip::Parts::access(int index, bool write, uint64_t offset, int width, uint32_t &value)
{
    now += config.accessNs;
    const uint64_t number = accesses++;
    if (config.faults.stopsAnsweringAt && number >= *config.faults.stopsAnsweringAt)
        return false;
    const RegionInfo info = region(index);
    if (!validWidth(width) || info.kind == RegionKind::None || offset > info.size
        || info.size - offset < static_cast<uint64_t>(width))
        return false;
    if (index < kFirstLocalSpaceRegion)
        return accessRegisters(write, offset, width, value);
    return accessSpace(index - kFirstLocalSpaceRegion, write, offset, width, value);
}

RegionInfo Chip::Parts::region(int index) const
{
    const uint32_t decode = registers[CNTRL / 4] & cntrl::kDecodeMask;
    if (index == 0)
        return decode == cntrl::kDecodeIoOnly
            ? RegionInfo {}
            : RegionInfo {RegionKind::Memory, kLocalRegisterBytes};
    if (index == 1)
        return decode == cntrl::kDecodeMemoryOnly
            ? RegionInfo {}
            : RegionInfo {RegionKind::Io, kLocalRegisterBytes};
    if (index < kFirstLocalSpaceRegion || index >= kRegions)
        return {};
    const uint32_t rangeBits = registers[lasRange(index - kFirstLocalSpaceRegion) / 4];
    const bool io = rangeBits & range::kIo;
    const uint32_t mask = rangeBits & (io ? range::kIoMask : range::kMemoryMask);
    if (mask == 0)
        return {};
    // The lowest address bit the space decodes is its size.
    return {io ? RegionKind::Io : RegionKind::Memory, mask & (~mask + 1)};
}

void Chip::Parts::tell()
{
    const bool asserted = config.faults.interruptStuck || interrupts.asserted();
    if (asserted == toldAsserted)
        return;
    toldAsserted = asserted;
    if (listener)
        listener(asserted);
}

Chip::Chip(CardConfig config)
    : m_parts(std::make_unique<Parts>(std::move(config)))
{
    m_parts->load();
    m_parts->toldAsserted = interruptAsserted();
}

Chip::~Chip() = default;

PciIdentity Chip::identity() const
{
    PciIdentity shown = m_parts->identity;
    if (m_parts->loadedFromEeprom && m_parts->registers[CNTRL / 4] & cntrl::kMaskRevision)
        shown.revision
            = static_cast<uint8_t>(m_parts->serial->words()[eeprom::kClassRevisionWord] & 0xFF);
    return shown;
}

RegionInfo Chip::region(int index) const
{
    return m_parts->region(index);
}

bool Chip::read(int region, uint64_t offset, int width, uint32_t &value)
{
    const bool answered = m_parts->access(region, false, offset, width, value);
    if (!answered)
        value = validWidth(width) ? allOnes(width) : 0xFFFFFFFF;
    return answered;
}

bool Chip::write(int region, uint64_t offset, int width, uint32_t value)
{
    const bool answered = m_parts->access(region, true, offset, width, value);
    m_parts->tell();
    return answered;
}

bool Chip::interruptAsserted() const
{
    return m_parts->config.faults.interruptStuck || m_parts->interrupts.asserted();
}

void Chip::setInterruptListener(std::function<void(bool)> listener)
{
    m_parts->listener = std::move(listener);
}

void Chip::setLocalInterrupt(int pin, bool high)
{
    if (pin != 1 && pin != 2)
        return;
    m_parts->interrupts.setPin(pin, high);
    m_parts->tell();
}

void Chip::pciReset()
{
    m_parts->interrupts.reset();
    m_parts->load();
    m_parts->tell();
}

void Chip::advance(uint64_t nanoseconds)
{
    m_parts->now += nanoseconds;
}

const Faults &Chip::faults() const
{
    return m_parts->config.faults;
}

void Chip::setFaults(Faults faults)
{
    m_parts->config.faults = std::move(faults);
    m_parts->tell();
}

EepromImage Chip::eepromContents() const
{
    return m_parts->serial ? m_parts->serial->words() : EepromImage {};
}

const std::vector<uint8_t> &Chip::ram(int space) const
{
    return m_parts->buses.at(space).ram();
}

EepromImage defaultEepromImage(uint16_t subsystemVendorId, uint16_t subsystemId, uint32_t ramBytes)
{
    EepromImage words {};
    words[eeprom::kDeviceIdWord] = kPlx9052DeviceId;
    words[eeprom::kVendorIdWord] = kPlxVendorId;
    words[eeprom::kClassCodeWord] = kDefaultClassCode >> 8;
    words[eeprom::kClassRevisionWord] = (kDefaultClassCode & 0xFF) << 8;
    words[eeprom::kSubsystemIdWord] = subsystemId;
    words[eeprom::kSubsystemVendorWord] = subsystemVendorId;
    words[eeprom::kInterruptWord] = kDefaultInterruptPin << 8;
    const auto put = [&words](uint32_t offset, uint32_t value) {
        words[eeprom::registerHighWord(offset)] = static_cast<uint16_t>(value >> 16);
        words[eeprom::registerLowWord(offset)] = static_cast<uint16_t>(value);
    };
    put(lasRange(1), ~(ramBytes - 1) & range::kMemoryMask);
    put(lasBase(1), base::kEnable);
    put(lasDescriptor(1), 1u << descriptor::kBusWidthShift);
    return words;
}

} // namespace plx9052
