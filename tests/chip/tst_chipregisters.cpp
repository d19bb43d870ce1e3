// The chip's 21 local registers: their values after reset, the bits that
// keep a write, the two regions that show them, CNTRL's decode select, the
// local spaces their range and base registers make, the load from the
// EEPROM at reset and on the reload bit, and the software reset.
#include "chipbench.h"

#include <QTest>

using namespace chipbench;

namespace {

// An image that gives each register a value of its own, all bits set but
// the enables and selects, so that the load shows for every register.
EepromImage distinctImage()
{
    EepromImage image = defaultEepromImage(kSubsystemVendor, kSubsystem, kRamBytes);
    for (const LocalRegister &local : kLocalRegisters)
        putImageRegister(image, local.offset, 0x0A5A5A50 | local.offset << 24);
    return image;
}

} // namespace

class TestChipRegisters : public QObject
{
    Q_OBJECT

private slots:
    void resetValues_data();
    void resetValues();
    void keptBits_data();
    void keptBits();
    void bothRegionsShowTheRegisters_data();
    void bothRegionsShowTheRegisters();
    void decodeSelect_data();
    void decodeSelect();
    void localSpaces_data();
    void localSpaces();
    void eachSpaceHasItsRegisters_data();
    void eachSpaceHasItsRegisters();
    void loadedAtResetAndOnReload_data();
    void loadedAtResetAndOnReload();
    void identity_data();
    void identity();
    void softwareReset();
};

void TestChipRegisters::resetValues_data()
{
    QTest::addColumn<EepromFitting>("fitting");
    QTest::addColumn<uint32_t>("offset");
    QTest::addColumn<uint32_t>("value");

    const auto row = [](const char *name, EepromFitting fitting, uint32_t offset, uint32_t value) {
        QTest::newRow(name) << fitting << offset << value;
    };
    // The default image: local space 1 of 256 bytes, enabled, a 16-bit bus.
    row("LAS0RR left out", EepromFitting::Fitted, LAS0RR, 0);
    row("LAS1RR 256 bytes of memory", EepromFitting::Fitted, lasRange(1), 0x0FFFFF00);
    row("LAS1BA enabled", EepromFitting::Fitted, lasBase(1), base::kEnable);
    row("LAS1BRD 16-bit bus", EepromFitting::Fitted, lasDescriptor(1), 0x00400000);
    row("CS0BASE", EepromFitting::Fitted, CS0BASE, 0);
    row("INTCSR, inputs idle high", EepromFitting::Fitted, INTCSR, 0);
    // Present, and data out floating high while chip select is low.
    row("CNTRL", EepromFitting::Fitted, CNTRL, cntrl::kEepromPresent | cntrl::kEepromDataOut);
    row("reserved 54", EepromFitting::Fitted, 0x54, 0);
    row("LAS1RR, no EEPROM", EepromFitting::Absent, lasRange(1), 0);
    row("LAS1BA, no EEPROM", EepromFitting::Absent, lasBase(1), 0);
    row("CNTRL, no EEPROM", EepromFitting::Absent, CNTRL, cntrl::kEepromDataOut);
    row("LAS1RR, blank EEPROM", EepromFitting::Blank, lasRange(1), 0);
    row("CNTRL, blank EEPROM", EepromFitting::Blank, CNTRL, cntrl::kEepromDataOut);
}

void TestChipRegisters::resetValues()
{
    QFETCH(EepromFitting, fitting);
    QFETCH(uint32_t, offset);
    QFETCH(uint32_t, value);

    Chip chip(card(fitting));
    QCOMPARE(readRegister(chip, offset), value);
}

void TestChipRegisters::keptBits_data()
{
    QTest::addColumn<uint32_t>("offset");
    QTest::addColumn<uint32_t>("written");
    QTest::addColumn<uint32_t>("read");

    const auto row = [](const char *name, uint32_t offset, uint32_t written, uint32_t read) {
        QTest::newRow(name) << offset << written << read;
    };
    row("LAS0RR: 28 address bits", LAS0RR, 0xFFFFFFFF, 0x0FFFFFFF);
    row("LAS3RR", lasRange(3), 0xFFFFFFFF, 0x0FFFFFFF);
    row("EROMRR: bits 27-11", EROMRR, 0xFFFFFFFF, 0x0FFFF800);
    row("LAS2BA: bit 1 reserved", lasBase(2), 0xFFFFFFFF, 0x0FFFFFFD);
    row("EROMBA: bits 27-11", EROMBA, 0xFFFFFFFF, 0x0FFFF800);
    row("LAS0BRD: every bit", LAS0BRD, 0xFFFFFFFF, 0xFFFFFFFF);
    row("EROMBRD: every bit", EROMBRD, 0x12345678, 0x12345678);
    row("CS3BASE: 28 bits", chipSelectBase(3), 0xFFFFFFFF, 0x0FFFFFFF);
    // Status and clear bits: the one read-only, the other write-one.
    row("INTCSR: status and clear bits read 0", INTCSR,
        0xFFFFFFFF & ~intcsr::kLint1ActiveHigh & ~intcsr::kLint2ActiveHigh, 0x13C9);
    row("CNTRL: data out, present and reload from the chip", CNTRL,
        0xDFFFFFFF & ~cntrl::kEepromChipSelect,
        (0xC7FFFFFF & ~cntrl::kEepromChipSelect) | cntrl::kEepromDataOut | cntrl::kEepromPresent);
    row("CNTRL cleared", CNTRL, 0, cntrl::kEepromDataOut | cntrl::kEepromPresent);
    row("reserved 54", 0x54, 0xFFFFFFFF, 0);
    row("reserved 7C", 0x7C, 0xFFFFFFFF, 0);
}

void TestChipRegisters::keptBits()
{
    QFETCH(uint32_t, offset);
    QFETCH(uint32_t, written);
    QFETCH(uint32_t, read);

    Chip chip(card());
    QVERIFY(chip.write(0, offset, 4, written));
    QCOMPARE(readRegister(chip, offset), read);
}

void TestChipRegisters::bothRegionsShowTheRegisters_data()
{
    QTest::addColumn<int>("writeRegion");
    QTest::addColumn<int>("readRegion");
    QTest::addColumn<uint32_t>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<uint32_t>("value");
    QTest::addColumn<uint32_t>("descriptor"); // LAS0BRD afterwards

    const auto row = [](const char *name, int writeRegion, int readRegion, uint32_t offset,
                         int width, uint32_t value, uint32_t descriptor) {
        QTest::newRow(name) << writeRegion << readRegion << offset << width << value << descriptor;
    };
    row("memory to I/O, 32 bits", 0, 1, LAS0BRD, 4, 0x89ABCDEF, 0x89ABCDEF);
    row("I/O to memory, 32 bits", 1, 0, LAS0BRD, 4, 0x01234567, 0x01234567);
    row("one byte, lane 2", 0, 1, LAS0BRD + 2, 1, 0x5A, 0x005A0000);
    row("16 bits, upper half", 1, 0, LAS0BRD + 2, 2, 0xBEEF, 0xBEEF0000);
    row("16 bits across two registers", 0, 0, LAS0BRD + 3, 2, 0x3412, 0x12000000);
}

// Region 0 (memory) and region 1 (I/O) are one set of registers, reached a
// byte, a half or a whole at a time.
void TestChipRegisters::bothRegionsShowTheRegisters()
{
    QFETCH(int, writeRegion);
    QFETCH(int, readRegion);
    QFETCH(uint32_t, offset);
    QFETCH(int, width);
    QFETCH(uint32_t, value);
    QFETCH(uint32_t, descriptor);

    Chip chip(card());
    QVERIFY(chip.write(writeRegion, offset, width, value));
    uint32_t read = 0;
    QVERIFY(chip.read(readRegion, offset, width, read));
    QCOMPARE(read, value);
    QCOMPARE(readRegister(chip, LAS0BRD, readRegion), descriptor);
    QCOMPARE(readRegister(chip, lasDescriptor(1), readRegion),
        offset + width > lasDescriptor(1) ? 0x00400034u : 0x00400000u);
}

void TestChipRegisters::decodeSelect_data()
{
    QTest::addColumn<uint32_t>("decode");
    QTest::addColumn<bool>("memory");
    QTest::addColumn<bool>("io");

    QTest::newRow("00: both") << cntrl::kDecodeBoth << true << true;
    QTest::newRow("01: memory only") << cntrl::kDecodeMemoryOnly << true << false;
    QTest::newRow("10: I/O only") << cntrl::kDecodeIoOnly << false << true;
}

void TestChipRegisters::decodeSelect()
{
    QFETCH(uint32_t, decode);
    QFETCH(bool, memory);
    QFETCH(bool, io);

    CardConfig config = card();
    putImageRegister(config.eeprom, CNTRL, decode);
    Chip chip(std::move(config));
    QCOMPARE(chip.region(0).kind, memory ? RegionKind::Memory : RegionKind::None);
    QCOMPARE(chip.region(1).kind, io ? RegionKind::Io : RegionKind::None);
    QCOMPARE(chip.region(0).size, memory ? kLocalRegisterBytes : 0u);
    QCOMPARE(chip.region(1).size, io ? kLocalRegisterBytes : 0u);
    uint32_t value = 0;
    QCOMPARE(chip.read(0, CNTRL, 4, value), memory);
    QCOMPARE(chip.read(1, CNTRL, 4, value), io);
    QCOMPARE(value & cntrl::kDecodeMask, io ? decode : 0xFFFFFFFF & cntrl::kDecodeMask);
}

void TestChipRegisters::localSpaces_data()
{
    QTest::addColumn<uint32_t>("rangeBits");
    QTest::addColumn<uint32_t>("baseBits");
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint32_t>("size");
    QTest::addColumn<bool>("answers");

    const auto row = [](const char *name, uint32_t rangeBits, uint32_t baseBits, RegionKind kind,
                         uint32_t size, bool answers) {
        QTest::newRow(name) << rangeBits << baseBits << int(kind) << size << answers;
    };
    row("256 bytes of memory", 0x0FFFFF00, 1, RegionKind::Memory, 256, true);
    row("4 KiB, prefetchable", 0x0FFFF008, 1, RegionKind::Memory, 4096, true);
    row("one address bit decoded: 128 MiB", 0x08000000, 1, RegionKind::Memory, 0x08000000, true);
    row("16 bytes of I/O", 0x0FFFFFF1, 1, RegionKind::Io, 16, true);
    row("4 bytes of I/O", 0x0FFFFFFD, 1, RegionKind::Io, 4, true);
    row("upper bits ignored", 0xFFFFFF00, 1, RegionKind::Memory, 256, true);
    row("no range: left out", 0, 1, RegionKind::None, 0, false);
    row("disabled by its base", 0x0FFFFF00, 0, RegionKind::Memory, 256, false);
}

// Local space 1 (region 3) as its range and base registers make it; RAM of
// 256 bytes behind it answers again above its size.
void TestChipRegisters::localSpaces()
{
    QFETCH(uint32_t, rangeBits);
    QFETCH(uint32_t, baseBits);
    QFETCH(int, kind);
    QFETCH(uint32_t, size);
    QFETCH(bool, answers);

    Chip chip(card());
    writeRegister(chip, lasRange(1), rangeBits);
    writeRegister(chip, lasBase(1), baseBits);
    QCOMPARE(int(chip.region(3).kind), kind);
    QCOMPARE(chip.region(3).size, size);
    uint32_t value = 0;
    QCOMPARE(chip.read(3, 0, 1, value), answers);
    QCOMPARE(value, answers ? uint32_t(0x5A) : 0xFFu);
    if (size > kRamBytes) {
        QVERIFY(chip.write(3, kRamBytes + 1, 1, 0xC3));
        QVERIFY(chip.read(3, 1, 1, value));
        QCOMPARE(value, 0xC3u);
    }
    QVERIFY(!chip.read(3, size, 1, value));
    for (int other : {2, 4, 5})
        QCOMPARE(chip.region(other).kind, RegionKind::None);
}

void TestChipRegisters::eachSpaceHasItsRegisters_data()
{
    QTest::addColumn<int>("space");
    for (int space = 0; space < kLocalSpaces; ++space)
        QTest::addRow("local space %d, region %d", space, kFirstLocalSpaceRegion + space) << space;
}

// A space's range register sizes its region alone, and its base register
// enables that region alone.
void TestChipRegisters::eachSpaceHasItsRegisters()
{
    QFETCH(int, space);

    CardConfig config = card();
    for (std::vector<uint8_t> &ram : config.ram)
        ram.assign(16, uint8_t(0xC0));
    Chip chip(std::move(config));
    for (int other = 0; other < kLocalSpaces; ++other) {
        writeRegister(chip, lasRange(other), 0);
        writeRegister(chip, lasBase(other), base::kEnable);
    }
    writeRegister(chip, lasRange(space), 0x0FFFFFF1);
    for (int other = 0; other < kLocalSpaces; ++other) {
        const RegionInfo info = chip.region(kFirstLocalSpaceRegion + other);
        QCOMPARE(info.kind, other == space ? RegionKind::Io : RegionKind::None);
        QCOMPARE(info.size, other == space ? 16u : 0u);
    }
    uint32_t value = 0;
    QVERIFY(chip.read(kFirstLocalSpaceRegion + space, 12, 4, value));
    QCOMPARE(value, 0xC0C0C0C0u);
    writeRegister(chip, lasBase((space + 1) % kLocalSpaces), 0);
    QVERIFY(chip.read(kFirstLocalSpaceRegion + space, 12, 4, value));
    writeRegister(chip, lasBase(space), 0);
    QVERIFY(!chip.read(kFirstLocalSpaceRegion + space, 12, 4, value));
}

void TestChipRegisters::loadedAtResetAndOnReload_data()
{
    QTest::addColumn<bool>("byReload");
    QTest::newRow("PCI reset") << false;
    QTest::newRow("CNTRL reload bit") << true;
}

// Every register is loaded from its two words; what was written since is lost.
void TestChipRegisters::loadedAtResetAndOnReload()
{
    QFETCH(bool, byReload);

    CardConfig config = card();
    config.eeprom = distinctImage();
    Chip chip(std::move(config));
    for (const LocalRegister &local : kLocalRegisters)
        writeRegister(chip, local.offset, local.offset == CNTRL ? 0 : 0x01010100);
    if (byReload)
        writeRegister(chip, CNTRL, cntrl::kReload);
    else
        chip.pciReset();
    for (const LocalRegister &local : kLocalRegisters) {
        const uint32_t loaded = 0x0A5A5A50 | local.offset << 24;
        uint32_t expected = loaded & 0x0FFFFFFF;
        if (local.offset == EROMRR || local.offset == EROMBA)
            expected = loaded & 0x0FFFF800;
        if (local.offset >= LAS0BRD && local.offset <= EROMBRD)
            expected = loaded;
        if (local.offset == INTCSR)
            expected = loaded & 0x13DB;
        // The EEPROM's pins and the reset bit are not loaded.
        if (local.offset == CNTRL)
            expected = (loaded & 0x80FFFFFF) | cntrl::kEepromPresent | cntrl::kEepromDataOut;
        QCOMPARE(readRegister(chip, local.offset), expected);
    }
}

void TestChipRegisters::identity_data()
{
    QTest::addColumn<uint8_t>("revision");
    QTest::addColumn<EepromFitting>("fitting");
    QTest::addColumn<bool>("maskRevision");
    QTest::addColumn<uint32_t>("subsystem");
    QTest::addColumn<uint32_t>("classCode");
    QTest::addColumn<uint8_t>("shownRevision");

    const auto row = [](const char *name, uint8_t revision, EepromFitting fitting, bool mask,
                         uint32_t subsystem, uint32_t classCode, uint8_t shown) {
        QTest::newRow(name) << revision << fitting << mask << subsystem << classCode << shown;
    };
    row("9052", kRevision9052, EepromFitting::Fitted, false, 0x10B52905, 0x068000, 2);
    row("9050", kRevision9050, EepromFitting::Fitted, false, 0x10B52905, 0x068000, 1);
    row("revision masked: the EEPROM's", kRevision9052, EepromFitting::Fitted, true, 0x10B52905,
        0x068000, 0x77);
    row("no EEPROM: no subsystem", kRevision9052, EepromFitting::Absent, false, 0, 0x068000, 2);
    row("blank EEPROM: no subsystem", kRevision9052, EepromFitting::Blank, false, 0, 0x068000, 2);
}

void TestChipRegisters::identity()
{
    QFETCH(uint8_t, revision);
    QFETCH(EepromFitting, fitting);
    QFETCH(bool, maskRevision);
    QFETCH(uint32_t, subsystem);
    QFETCH(uint32_t, classCode);
    QFETCH(uint8_t, shownRevision);

    CardConfig config = card(fitting);
    config.revision = revision;
    config.eeprom[eeprom::kClassRevisionWord] |= 0x77;
    if (maskRevision)
        putImageRegister(config.eeprom, CNTRL, cntrl::kMaskRevision);
    Chip chip(std::move(config));
    const PciIdentity identity = chip.identity();
    QCOMPARE(identity.vendorId, uint16_t(0x10B5));
    QCOMPARE(identity.deviceId, uint16_t(0x9050));
    QCOMPARE(identity.revision, shownRevision);
    QCOMPARE(uint32_t(identity.subsystemVendorId) << 16 | identity.subsystemId, subsystem);
    QCOMPARE(identity.classCode, classCode);
    QCOMPARE(identity.interruptPin, uint8_t(1));
}

// While CNTRL's reset bit is set the local bus carries nothing: reads float
// high, writes are lost; the registers and the RAM keep what they hold.
void TestChipRegisters::softwareReset()
{
    Chip chip(card());
    QVERIFY(chip.write(3, 0x10, 2, 0x1234));
    writeRegister(chip, CNTRL, cntrl::kSoftwareReset);
    uint32_t value = 0;
    QVERIFY(chip.read(3, 0x10, 2, value));
    QCOMPARE(value, 0xFFFFu);
    QVERIFY(chip.write(3, 0x10, 2, 0x5678));
    QCOMPARE(readRegister(chip, lasRange(1)), 0x0FFFFF00u);
    QVERIFY(readRegister(chip, CNTRL) & cntrl::kSoftwareReset);
    writeRegister(chip, CNTRL, 0);
    QVERIFY(chip.read(3, 0x10, 2, value));
    QCOMPARE(value, 0x1234u);
}

QTEST_APPLESS_MAIN(TestChipRegisters)
#include "tst_chipregisters.moc"
