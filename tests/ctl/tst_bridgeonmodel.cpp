// The bridge's registers and serial EEPROM reached through region 0 or 1 of
// the chip model, as tarnwellctl reaches a card's: each planted fault found
// from the registers and from the EEPROM's image, the EEPROM read and
// written word for word through CNTRL's pins, and 16-bit accesses alone
// doing as well as whole registers.
#include "bridgeread.h"
#include "cntrlpins.h"
#include "eepromimage.h"
#include "eepromtransfer.h"
#include "findings.h"
#include "microwire.h"
#include "plx9052model.h"

#include <QStringList>
#include <QTest>

using namespace plx9052;

namespace {

constexpr uint32_t kRamBytes = 256;

CardConfig card(EepromFitting fitting = EepromFitting::Fitted)
{
    CardConfig config;
    config.eeprom = defaultEepromImage(0x10B5, 0x2905, kRamBytes);
    // Interrupts as a driver sets them: LINTi1 active low, the PCI interrupt on.
    config.eeprom[eeprom::registerLowWord(INTCSR)] = intcsr::kLint1Enable | intcsr::kPciEnable;
    config.fitting = fitting;
    config.ram[1].resize(kRamBytes);
    return config;
}

// One region of the model; each access moves its clock by a microsecond.
class ChipPort final : public RegisterPort
{
public:
    // silent: an access nothing answers reads all ones and is no failure,
    // as a PCI read of nothing through a library that tells no reason.
    ChipPort(Chip &chip, int region, bool wordsOnly = false, bool silent = false)
        : m_chip(chip)
        , m_region(region)
        , m_wordsOnly(wordsOnly)
        , m_silent(silent)
    { }

    std::optional<uint32_t> read32(uint32_t offset) override
    {
        if (m_wordsOnly)
            return twoWords(offset);
        return access(false, offset, 4, 0);
    }
    std::optional<uint16_t> read16(uint32_t offset) override
    {
        const std::optional<uint32_t> value = access(false, offset, 2, 0);
        if (!value)
            return std::nullopt;
        return static_cast<uint16_t>(*value);
    }
    bool write16(uint32_t offset, uint16_t value) override
    {
        ++writes;
        return access(true, offset, 2, value).has_value();
    }
    std::string reason() const override { return "nothing answers in region 0"; }

    int writes = 0;
    uint64_t elapsedNs = 0;

private:
    std::optional<uint32_t> access(bool write, uint32_t offset, int width, uint32_t value)
    {
        m_chip.advance(1000);
        elapsedNs += 1000;
        const bool answered = write ? m_chip.write(m_region, offset, width, value)
                                    : m_chip.read(m_region, offset, width, value);
        if (!answered && !m_silent)
            return std::nullopt;
        return answered || write ? value : 0xFFFFFFFF >> (32 - 8 * width);
    }

    Chip &m_chip;
    int m_region;
    bool m_wordsOnly;
    bool m_silent;
};

QStringList codes(const std::vector<Finding> &findings)
{
    QStringList list;
    for (const Finding &finding : findings)
        list << QString::fromStdString(finding.code);
    return list;
}

// The model's own time, as the program's steady clock would pass.
std::function<uint64_t()> modelClock(const ChipPort &port)
{
    return [&port] { return port.elapsedNs / 1000000; };
}

} // namespace

Q_DECLARE_METATYPE(EepromFitting)

class TestBridgeOnModel : public QObject
{
    Q_OBJECT

private slots:
    void plantedFaultsAreFound_data();
    void plantedFaultsAreFound();
    void eepromReadsAndWritesWordForWord_data();
    void eepromReadsAndWritesWordForWord();
    void anAbsentEepromDoesNotAnswer();
    void aReloadBringsTheRegistersBack();
    void aCardThatAnswersNothingIsNoEepromData();
    void wordsReadEachRegisterAsAWholeRead();
};

void TestBridgeOnModel::plantedFaultsAreFound_data()
{
    QTest::addColumn<EepromFitting>("fitting");
    QTest::addColumn<uint32_t>("offset"); // a register of the image set to value; 0xFF: none
    QTest::addColumn<uint32_t>("value");
    QTest::addColumn<QStringList>("chipCodes");
    QTest::addColumn<QStringList>("imageCodes");

    const auto row = [](const char *name, EepromFitting fitting, uint32_t offset, uint32_t value,
                         QStringList chip, QStringList image) {
        QTest::newRow(name) << fitting << offset << value << chip << image;
    };
    const EepromFitting fitted = EepromFitting::Fitted;
    row("sound card", fitted, 0xFF, 0, {}, {});
    row("local space 1 disabled", fitted, lasBase(1), 0, {"local-space-1-disabled"},
        {"local-space-1-disabled"});
    row("8-bit bus", fitted, lasDescriptor(1), 0, {"local-space-1-width"}, {"local-space-1-width"});
    row("32-bit bus", fitted, lasDescriptor(1), 2u << descriptor::kBusWidthShift,
        {"local-space-1-width"}, {"local-space-1-width"});
    row("interrupt disabled", fitted, INTCSR, intcsr::kLint1Enable, {"pci-interrupt-disabled"},
        {"pci-interrupt-disabled"});
    row("blank EEPROM", EepromFitting::Blank, 0xFF, 0,
        {"no-eeprom-loaded", "local-space-1-unused", "pci-interrupt-disabled"}, {"eeprom-blank"});
    row("corrupt EEPROM", EepromFitting::Corrupt, 0xFF, 0,
        {"local-space-1-range", "local-space-1-disabled", "local-space-1-width", "local-space-1-io",
            "local-interrupts-disabled", "interrupt-asserted", "registers-io-only"},
        {"local-space-1-range", "local-space-1-disabled", "local-space-1-width", "local-space-1-io",
            "local-interrupts-disabled", "registers-io-only"});
}

// Through region 0, or region 1 where region 0 does not decode.
void TestBridgeOnModel::plantedFaultsAreFound()
{
    QFETCH(EepromFitting, fitting);
    QFETCH(uint32_t, offset);
    QFETCH(uint32_t, value);
    QFETCH(QStringList, chipCodes);
    QFETCH(QStringList, imageCodes);

    CardConfig config = card(fitting);
    if (offset != 0xFF) {
        config.eeprom[eeprom::registerHighWord(offset)] = static_cast<uint16_t>(value >> 16);
        config.eeprom[eeprom::registerLowWord(offset)] = static_cast<uint16_t>(value);
    }
    Chip chip(config);
    const int region = chip.region(0).kind == RegionKind::None ? 1 : 0;
    ChipPort port(chip, region);
    const BridgeRead read = readBridge(port);
    QVERIFY2(read.registers, read.error.c_str());
    QCOMPARE(codes(bridgeFindings(*read.registers, RegisterSource::Chip)), chipCodes);

    CntrlPins pins(port);
    Microwire wire(pins, modelClock(port));
    QCOMPARE(wire.answers(), std::optional<bool>(true));
    EepromWords words {};
    for (int word = 0; word < eeprom::kWords; ++word) {
        const std::optional<uint16_t> got = wire.read(word);
        QVERIFY2(got, wire.reason().c_str());
        words[std::size_t(word)] = *got;
    }
    QCOMPARE(codes(imageFindings(words, 0x10B5, 0x9050)), imageCodes);
}

void TestBridgeOnModel::eepromReadsAndWritesWordForWord_data()
{
    QTest::addColumn<bool>("wordsOnly");
    QTest::newRow("whole registers") << false;
    QTest::newRow("16-bit words alone") << true;
}

// Every word read is the part's; a write changes exactly the words written
// and leaves CNTRL's other bits, the registers and the local bus as they were.
void TestBridgeOnModel::eepromReadsAndWritesWordForWord()
{
    QFETCH(bool, wordsOnly);
    Chip chip(card());
    ChipPort port(chip, 0, wordsOnly);
    const BridgeRead before = readBridge(port);
    QVERIFY(before.registers);

    CntrlPins pins(port);
    Microwire wire(pins, modelClock(port));
    for (int word = 0; word < eeprom::kWords; ++word)
        QCOMPARE(
            wire.read(word), std::optional<uint16_t>(chip.eepromContents()[std::size_t(word)]));

    EepromImage expected = chip.eepromContents();
    QVERIFY(wire.enableWrites());
    for (const auto &[word, value] : {std::pair {0x3F, 0xBEEF}, {0x00, 0x9050}, {0x15, 0x0000}}) {
        QVERIFY2(wire.write(word, uint16_t(value)), wire.reason().c_str());
        expected[std::size_t(word)] = uint16_t(value);
    }
    QVERIFY(wire.disableWrites());
    QVERIFY(wire.write(0x3E, 0x1234) == false || chip.eepromContents()[0x3E] != 0x1234);
    QCOMPARE(chip.eepromContents(), expected);
    QCOMPARE(wire.read(0x3F), std::optional<uint16_t>(0xBEEF));

    const BridgeRead after = readBridge(port);
    QVERIFY(after.registers);
    QCOMPARE(after.registers->values, before.registers->values);
    QVERIFY(port.writes > 0);
}

void TestBridgeOnModel::anAbsentEepromDoesNotAnswer()
{
    Chip chip(card(EepromFitting::Absent));
    ChipPort port(chip, 0);
    CntrlPins pins(port);
    Microwire wire(pins, modelClock(port));
    QCOMPARE(wire.answers(), std::optional<bool>(false));
    const BridgeRead read = readBridge(port);
    QVERIFY(read.registers);
    QVERIFY(
        codes(bridgeFindings(*read.registers, RegisterSource::Chip)).contains("no-eeprom-loaded"));
}

// A register changed since the reset takes the EEPROM's value again.
void TestBridgeOnModel::aReloadBringsTheRegistersBack()
{
    Chip chip(card());
    ChipPort port(chip, 0);
    QVERIFY(port.write16(lasBase(1), 0));
    QCOMPARE(port.read32(lasBase(1)), std::optional<uint32_t>(0));
    const std::optional<uint16_t> upper = port.read16(CNTRL + 2);
    QVERIFY(upper);
    QVERIFY(port.write16(CNTRL + 2, uint16_t(*upper | cntrl::kReload >> 16)));
    QVERIFY(port.write16(CNTRL + 2, *upper));
    QCOMPARE(port.read32(lasBase(1)), std::optional<uint32_t>(base::kEnable));
}

// A card that stops answering in the middle of a read gives all ones with no
// reason: the read stops there, with a reason, and gives no word of FFFF.
void TestBridgeOnModel::aCardThatAnswersNothingIsNoEepromData()
{
    CardConfig config = card();
    config.faults.stopsAnsweringAt = 3000;
    Chip chip(config);
    ChipPort port(chip, 0, false, true);
    CntrlPins pins(port);
    Microwire wire(pins, modelClock(port));
    const EepromContents contents = readEeprom(wire);
    QVERIFY(!contents.words);
    QVERIFY(!contents.absent);
    QVERIFY2(
        contents.error.find("CNTRL reads FFFFFFFF: the card answers nothing") != std::string::npos,
        contents.error.c_str());
}

// A library with 16-bit accesses alone reads each register as two words, low
// then high: the same values as whole-register reads, halves that differ
// included.
void TestBridgeOnModel::wordsReadEachRegisterAsAWholeRead()
{
    Chip chip(card());
    ChipPort whole(chip, 0);
    ChipPort words(chip, 0, true);
    const BridgeRead wholeRead = readBridge(whole);
    const BridgeRead wordsRead = readBridge(words);
    QVERIFY2(wholeRead.registers, wholeRead.error.c_str());
    QVERIFY2(wordsRead.registers, wordsRead.error.c_str());
    QVERIFY(wholeRead.registers->at(LAS0RR + 4) >> 16
        != (wholeRead.registers->at(LAS0RR + 4) & 0xFFFF));
    QCOMPARE(wordsRead.registers->values, wholeRead.registers->values);
}

QTEST_APPLESS_MAIN(TestBridgeOnModel)
#include "tst_bridgeonmodel.moc"
