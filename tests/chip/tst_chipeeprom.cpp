// The serial EEPROM as a host reaches it: through CNTRL's clock, chip
// select, data-in and data-out bits only, bit by bit.
#include "chipbench.h"

#include <QTest>

using namespace chipbench;

namespace {

constexpr uint64_t kWriteNs = 1'000'000;

CardConfig timedCard()
{
    CardConfig config = card();
    config.eepromWriteNs = kWriteNs;
    return config;
}

} // namespace

class TestChipEeprom : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryWordWithItsDummyBit();
    void readGoesOnToTheNextWord();
    void writeNeedsEnable_data();
    void writeNeedsEnable();
    void busyWhileWriting();
    void busyPartTakesNoCommand();
    void writeErasesFirst();
    void eraseCommands_data();
    void eraseCommands();
    void incompleteWriteChangesNothing();
};

void TestChipEeprom::readsEveryWordWithItsDummyBit()
{
    CardConfig config = card();
    for (int word = 0; word < eeprom::kWords; ++word)
        config.eeprom[word] = static_cast<uint16_t>(0x8001 ^ (word * 0x0B0D));
    const EepromImage image = config.eeprom;
    Chip chip(std::move(config));
    EepromDriver driver(chip);
    for (int word = 0; word < eeprom::kWords; ++word)
        QCOMPARE(driver.read(word), std::optional<uint16_t>(image[word]));
}

// Clocked on past 16 bits, a read gives the following word.
void TestChipEeprom::readGoesOnToTheNextWord()
{
    Chip chip(card());
    EepromDriver driver(chip);
    driver.command(eeprom::kOpcodeRead, eeprom::kVendorIdWord);
    QVERIFY(!driver.dataOut());
    uint32_t bits = 0;
    for (int bit = 0; bit < 32; ++bit) {
        driver.clockBit(false);
        bits = bits << 1 | (driver.dataOut() ? 1u : 0u);
    }
    QCOMPARE(bits, uint32_t(0x10B5) << 16 | 0x0680);
}

void TestChipEeprom::writeNeedsEnable_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("disableAfter");
    QTest::addColumn<bool>("lands");

    QTest::newRow("after EWEN") << true << false << true;
    QTest::newRow("without EWEN") << false << false << false;
    QTest::newRow("after EWEN then EWDS") << true << true << false;
}

void TestChipEeprom::writeNeedsEnable()
{
    QFETCH(bool, enable);
    QFETCH(bool, disableAfter);
    QFETCH(bool, lands);

    Chip chip(timedCard());
    EepromDriver driver(chip);
    const uint16_t before = *driver.read(40);
    if (enable)
        driver.extended(eeprom::kExtendedEnable);
    if (disableAfter)
        driver.extended(eeprom::kExtendedDisable);
    driver.write(40, 0x1234);
    driver.deselect();
    chip.advance(kWriteNs);
    QCOMPARE(*driver.read(40), lands ? uint16_t(0x1234) : before);
    QCOMPARE(chip.eepromContents()[40], lands ? uint16_t(0x1234) : before);
}

// Data out reads 0 from the write's start until its time is up, then 1.
void TestChipEeprom::busyWhileWriting()
{
    Chip chip(timedCard());
    EepromDriver driver(chip);
    driver.extended(eeprom::kExtendedEnable);
    driver.write(9, 0xBEEF);
    QVERIFY(!driver.dataOut());
    chip.advance(kWriteNs - 1);
    QVERIFY(!driver.dataOut());
    chip.advance(1);
    QVERIFY(driver.dataOut());
    QCOMPARE(driver.read(9), std::optional<uint16_t>(0xBEEF));
}

void TestChipEeprom::busyPartTakesNoCommand()
{
    Chip chip(timedCard());
    EepromDriver driver(chip);
    const uint16_t before = *driver.read(10);
    driver.extended(eeprom::kExtendedEnable);
    driver.write(9, 0xBEEF);
    driver.write(10, 0x4321);
    chip.advance(kWriteNs);
    QCOMPARE(driver.read(9), std::optional<uint16_t>(0xBEEF));
    QCOMPARE(driver.read(10), std::optional<uint16_t>(before));
}

// The part erases the word before it programs it, so bits go to 0 and to 1.
void TestChipEeprom::writeErasesFirst()
{
    Chip chip(timedCard());
    EepromDriver driver(chip);
    driver.extended(eeprom::kExtendedEnable);
    driver.write(12, 0xFFF0);
    chip.advance(kWriteNs);
    driver.write(12, 0x1234);
    chip.advance(kWriteNs);
    QCOMPARE(driver.read(12), std::optional<uint16_t>(0x1234));
}

void TestChipEeprom::eraseCommands_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("erase");
    QTest::newRow("ERASE one word") << false << true;
    QTest::newRow("ERAL every word") << true << true;
    QTest::newRow("WRAL every word") << true << false;
}

void TestChipEeprom::eraseCommands()
{
    QFETCH(bool, all);
    QFETCH(bool, erase);

    Chip chip(timedCard());
    EepromDriver driver(chip);
    const EepromImage before = chip.eepromContents();
    driver.extended(eeprom::kExtendedEnable);
    if (!all) {
        driver.command(eeprom::kOpcodeErase, 20);
    } else {
        driver.command(eeprom::kOpcodeExtended,
            (erase ? eeprom::kExtendedEraseAll : eeprom::kExtendedWriteAll)
                << (eeprom::kAddressBits - 2));
        if (!erase)
            driver.bits(0x0F0F, 16);
    }
    driver.deselect();
    driver.pins(true, false, false);
    QVERIFY(!driver.dataOut());
    chip.advance(kWriteNs);
    EepromImage expected = before;
    if (all)
        expected.fill(erase ? 0xFFFF : 0x0F0F);
    else
        expected[20] = 0xFFFF;
    QCOMPARE(chip.eepromContents(), expected);
}

// Chip select dropped before the 16th data bit: no write cycle.
void TestChipEeprom::incompleteWriteChangesNothing()
{
    Chip chip(timedCard());
    EepromDriver driver(chip);
    const uint16_t before = *driver.read(30);
    driver.extended(eeprom::kExtendedEnable);
    driver.command(eeprom::kOpcodeWrite, 30);
    driver.bits(0x00AB, 15);
    driver.deselect();
    driver.pins(true, false, false);
    QVERIFY(driver.dataOut());
    QCOMPARE(driver.read(30), std::optional<uint16_t>(before));
}

QTEST_APPLESS_MAIN(TestChipEeprom)
#include "tst_chipeeprom.moc"
