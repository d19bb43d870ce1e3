// Each fault a card can carry, as the host sees it through the chip.
#include "chipbench.h"

#include <QTest>

using namespace chipbench;

namespace {

// Local space 1 read a byte at a time.
QByteArray spaceBytes(Chip &chip)
{
    QByteArray bytes;
    for (uint32_t offset = 0; offset < kRamBytes; ++offset) {
        uint32_t value = 0;
        chip.read(3, offset, 1, value);
        bytes.append(char(value));
    }
    return bytes;
}

// Each byte its offset, written a 16-bit word at a time.
void writeOffsets(Chip &chip)
{
    for (uint32_t offset = 0; offset < kRamBytes; offset += 2)
        chip.write(3, offset, 2, offset | (offset + 1) << 8);
}

QByteArray offsets(const std::function<uint8_t(uint32_t)> &change = {})
{
    QByteArray bytes;
    for (uint32_t offset = 0; offset < kRamBytes; ++offset)
        bytes.append(char(change ? change(offset) : offset));
    return bytes;
}

} // namespace

class TestChipFaults : public QObject
{
    Q_OBJECT

private slots:
    void localBusFaults_data();
    void localBusFaults();
    void eeprom_data();
    void eeprom();
    void interruptStuck();
    void stopsAnswering();
};

void TestChipFaults::localBusFaults_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArray>("read");

    const auto row = [](const char *name, Faults faults, QByteArray read) {
        QTest::newRow(name) << faults << read;
    };
    row("none", Faults {}, offsets());
    Faults stuckCell;
    stuckCell.stuckBits.push_back({0x1A, 11, 1}); // bit 3 of byte 1B
    row("stuck bit of one word", stuckCell,
        offsets([](uint32_t at) { return at == 0x1B ? uint8_t(at | 0x08) : uint8_t(at); }));
    Faults stuckLine;
    stuckLine.stuckBits.push_back({std::nullopt, 17, 0}); // lane 2, bit 1
    row("stuck data line", stuckLine,
        offsets([](uint32_t at) { return (at & 3) == 2 ? uint8_t(at & ~2u) : uint8_t(at); }));
    Faults shorted;
    shorted.shortedLines = 1u << 2 | 1u << 5;
    row("address lines 2 and 5 shorted", shorted, offsets([](uint32_t at) {
        const uint32_t lines = 1u << 2 | 1u << 5;
        // Words with one line set reach the cell with neither, last written
        // from the address with line 5.
        return uint8_t((at & lines) == lines ? at : (at & ~lines) | 1u << 5);
    }));
    Faults low;
    low.linesStuckLow = 1u << 4;
    row("address line 4 stuck low", low, offsets([](uint32_t at) { return uint8_t(at | 0x10); }));
    Faults high;
    high.linesStuckHigh = 1u << 6;
    row("address line 6 stuck high", high, offsets([](uint32_t at) { return uint8_t(at | 0x40); }));
    Faults lane;
    lane.deadByteLane = 1;
    row("dead byte lane 1", lane,
        offsets([](uint32_t at) { return (at & 3) == 1 ? uint8_t(0xFF) : uint8_t(at); }));
    Faults noRam;
    noRam.noRam = true;
    row("no RAM fitted", noRam, QByteArray(kRamBytes, char(0xFF)));
}

// Every byte of local space 1 written with its offset, then read back.
void TestChipFaults::localBusFaults()
{
    QFETCH(Faults, faults);
    QFETCH(QByteArray, read);

    CardConfig config = card();
    config.faults = faults;
    Chip chip(std::move(config));
    writeOffsets(chip);
    QCOMPARE(spaceBytes(chip), read);
}

void TestChipFaults::eeprom_data()
{
    QTest::addColumn<EepromFitting>("fitting");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("dummyZero");
    QTest::addColumn<uint32_t>("range"); // LAS1RR as loaded
    QTest::addColumn<uint16_t>("subsystem");
    QTest::addColumn<int>("registerRegion"); // where CNTRL's decode leaves them

    QTest::newRow("fitted") << EepromFitting::Fitted << true << true << 0x0FFFFF00u << kSubsystem
                            << 0;
    QTest::newRow("absent") << EepromFitting::Absent << false << false << 0u << uint16_t(0) << 0;
    QTest::newRow("blank") << EepromFitting::Blank << false << true << 0u << uint16_t(0) << 0;
    // Its CNTRL word garbled to I/O decode only: region 0 is gone.
    QTest::newRow("corrupt") << EepromFitting::Corrupt << true << true
                             << ((0x0FFFFF00u ^ 0xA5A5A5A5) & 0x0FFFFFFF)
                             << uint16_t(kSubsystem ^ 0xA5A5) << 1;
}

// What the chip loads and what a host reading the EEPROM meets.
void TestChipFaults::eeprom()
{
    QFETCH(EepromFitting, fitting);
    QFETCH(bool, present);
    QFETCH(bool, dummyZero);
    QFETCH(uint32_t, range);
    QFETCH(uint16_t, subsystem);
    QFETCH(int, registerRegion);

    Chip chip(card(fitting));
    QCOMPARE(chip.region(1 - registerRegion).kind == RegionKind::None, registerRegion == 1);
    QCOMPARE(bool(readRegister(chip, CNTRL, registerRegion) & cntrl::kEepromPresent), present);
    QCOMPARE(readRegister(chip, lasRange(1), registerRegion), range);
    QCOMPARE(chip.identity().subsystemId, subsystem);
    EepromDriver driver(chip, registerRegion);
    const std::optional<uint16_t> word = driver.read(eeprom::kVendorIdWord);
    QCOMPARE(word.has_value(), dummyZero);
    if (word)
        QCOMPARE(*word, uint16_t(fitting == EepromFitting::Blank ? 0xFFFF : 0x10B5));
}

void TestChipFaults::interruptStuck()
{
    Chip chip(card());
    QList<bool> heard;
    chip.setInterruptListener([&heard](bool asserted) { heard.append(asserted); });
    Faults faults;
    faults.interruptStuck = true;
    chip.setFaults(faults);
    writeRegister(chip, INTCSR, 0);
    chip.pciReset();
    QVERIFY(chip.interruptAsserted());
    QCOMPARE(heard, QList<bool> {true});
}

// From the access named on, nothing answers in any region.
void TestChipFaults::stopsAnswering()
{
    CardConfig config = card();
    config.faults.stopsAnsweringAt = 3;
    Chip chip(std::move(config));
    uint32_t value = 0;
    QVERIFY(chip.read(3, 0, 2, value));
    QVERIFY(chip.write(3, 0, 2, 0x1234));
    QVERIFY(chip.read(0, CNTRL, 4, value));
    QVERIFY(!chip.read(3, 0, 2, value));
    QCOMPARE(value, 0xFFFFu);
    QVERIFY(!chip.write(3, 0, 2, 0x5678));
    QVERIFY(!chip.read(0, CNTRL, 4, value));
    QCOMPARE(value, 0xFFFFFFFFu);
    QCOMPARE(chip.ram(1)[0], uint8_t(0x34));
}

QTEST_APPLESS_MAIN(TestChipFaults)
#include "tst_chipfaults.moc"
