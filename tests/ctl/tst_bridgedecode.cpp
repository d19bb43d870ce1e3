// The bridge's registers decoded: every field of every kind of register,
// each finding from the registers as the chip holds them and as an EEPROM
// image loads them, and what each EEPROM word loads.
#include "bridgedecode.h"
#include "eepromfile.h"
#include "eepromimage.h"
#include "findings.h"

#include <QStringList>
#include <QTest>

using namespace plx9052;

namespace {

using Setting = QPair<uint32_t, uint32_t>; // offset, value
using WordSettings = QList<QPair<int, int>>; // word, value

// A sound card as the chip model loads it from its default image: local
// space 1 256 bytes of 16-bit memory, enabled; LINTi1 active low and the PCI
// interrupt enabled, as drivers set them; the EEPROM loaded.
BridgeRegisters soundCard()
{
    BridgeRegisters registers;
    registers.set(lasRange(1), 0x0FFFFF00);
    registers.set(lasBase(1), base::kEnable);
    registers.set(lasDescriptor(1), 1u << descriptor::kBusWidthShift);
    registers.set(INTCSR, intcsr::kLint1Enable | intcsr::kPciEnable);
    registers.set(CNTRL, cntrl::kEepromPresent);
    return registers;
}

BridgeRegisters with(const QList<Setting> &settings, BridgeRegisters registers = soundCard())
{
    for (const Setting &setting : settings)
        registers.set(setting.first, setting.second);
    return registers;
}

QStringList codes(const std::vector<Finding> &findings)
{
    QStringList list;
    for (const Finding &finding : findings)
        list << QString::fromStdString(finding.code);
    return list;
}

} // namespace

Q_DECLARE_METATYPE(QList<Setting>)
Q_DECLARE_METATYPE(RegisterSource)

class TestBridgeDecode : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldDecodes_data();
    void everyFieldDecodes();
    void everyRegisterIsDecodedOnce();
    void localSpaceLine_data();
    void localSpaceLine();
    void findings_data();
    void findings();
    void wordMeanings_data();
    void wordMeanings();
    void imageFindings_data();
    void imageFindings();
    void eepromFileReadsBack();
    void eepromFileRefuses_data();
    void eepromFileRefuses();
};

void TestBridgeDecode::everyFieldDecodes_data()
{
    QTest::addColumn<uint32_t>("offset");
    QTest::addColumn<uint32_t>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<uint32_t>("fieldValue");
    QTest::addColumn<QString>("meaning");

    const auto row = [](const char *name, uint32_t offset, uint32_t value, const char *field,
                         uint32_t fieldValue, const char *meaning) {
        QTest::newRow(name) << offset << value << QString(field) << fieldValue << QString(meaning);
    };
    // Range registers.
    row("LAS1RR 256 bytes of memory", 0x04, 0x0FFFFF00, "mask", 0x0FFFFF00, "256 bytes");
    row("LAS1RR memory", 0x04, 0x0FFFFF00, "io", 0, "memory space");
    row("LAS1RR 1 MiB", 0x04, 0x0FF00000, "mask", 0x0FF00000, "1 MiB");
    row("LAS0RR 16 bytes, the least", 0x00, 0x0FFFFFF0, "mask", 0x0FFFFFF0, "16 bytes");
    row("LAS2RR I/O 128 bytes", 0x08, 0x0FFFFF81, "mask", 0x0FFFFF80, "128 bytes");
    row("LAS2RR I/O", 0x08, 0x0FFFFF81, "io", 1, "I/O space");
    row("LAS1RR range 0 leaves it out", 0x04, 0, "mask", 0, "not used (range 0)");
    row("LAS1RR mask with a hole", 0x04, 0x0FF0FF00, "mask", 0x0FF0FF00,
        "mask not one run of bits");
    row("LAS1RR prefetchable", 0x04, 0x0FFFFF08, "prefetchable", 1, "prefetchable");
    row("LAS1RR not prefetchable", 0x04, 0x0FFFFF00, "prefetchable", 0, "not prefetchable");
    row("LAS1RR below 1 MiB", 0x04, 0x0FFFFF02, "location", 1, "below 1 MiB");
    row("LAS1RR anywhere", 0x04, 0x0FFFFF00, "location", 0, "anywhere in 32 bits");
    row("EROMRR 2 KiB, the least", 0x10, 0x0FFFF800, "mask", 0x0FFFF800, "2 KiB");
    row("EROMRR low bits are no mask", 0x10, 0x0FFFF8FF, "mask", 0x0FFFF800, "2 KiB");
    // Base registers.
    row("LAS1BA enabled", 0x18, 0x00000001, "enable", 1, "enabled");
    row("LAS1BA disabled", 0x18, 0x00000000, "enable", 0, "disabled");
    row("LAS1BA local base", 0x18, 0x00100001, "remap", 0x00100000, "local base 00100000");
    row("LAS0BA remap leaves the top bits", 0x14, 0xF0000011, "remap", 0x00000010,
        "local base 00000010");
    row("EROMBA", 0x24, 0x00200001, "remap", 0x00200000, "local base 00200000");
    // Bus region descriptors.
    row("LAS1BRD 8-bit bus", 0x2C, 0x00000000, "width", 0, "8-bit bus");
    row("LAS1BRD 16-bit bus", 0x2C, 0x00400000, "width", 1, "16-bit bus");
    row("LAS1BRD 32-bit bus", 0x2C, 0x00800000, "width", 2, "32-bit bus");
    row("LAS1BRD reserved width", 0x2C, 0x00C00000, "width", 3, "bus width 3 (reserved)");
    row("LAS1BRD burst", 0x2C, 0x00000001, "burst", 1, "burst");
    row("LAS1BRD READY#", 0x2C, 0x00000002, "ready", 1, "READY# input on");
    row("LAS1BRD BTERM#", 0x2C, 0x00000004, "bterm", 1, "BTERM# input on");
    row("LAS1BRD no prefetch", 0x2C, 0x00000000, "prefetch", 0, "no prefetch");
    row("LAS1BRD prefetch 4", 0x2C, 0x00000008, "prefetch", 1, "prefetch 4 longwords");
    row("LAS1BRD prefetch 16", 0x2C, 0x00000018, "prefetch", 3, "prefetch 16 longwords");
    row("LAS1BRD prefetch count", 0x2C, 0x00000020, "prefetch_count_enable", 1,
        "prefetch count on");
    row("LAS1BRD NRAD 31", 0x2C, 0x000007C0, "nrad", 31, "NRAD 31");
    row("LAS1BRD NRDD 3", 0x2C, 0x00001800, "nrdd", 3, "NRDD 3");
    row("LAS1BRD NXDA 2", 0x2C, 0x00004000, "nxda", 2, "NXDA 2");
    row("LAS1BRD NWAD 17", 0x2C, 0x00088000, "nwad", 17, "NWAD 17");
    row("LAS1BRD NWDD 1", 0x2C, 0x00100000, "nwdd", 1, "NWDD 1");
    row("LAS1BRD big-endian", 0x2C, 0x01000000, "big_endian", 1, "big-endian");
    row("LAS1BRD little-endian", 0x2C, 0x00000000, "big_endian", 0, "little-endian");
    row("LAS1BRD upper lanes", 0x2C, 0x03000000, "byte_lane", 1, "upper byte lanes");
    row("LAS1BRD lanes of a little-endian space", 0x2C, 0x02000000, "byte_lane", 1, "");
    row("LAS1BRD read strobe 3", 0x2C, 0x0C000000, "read_strobe_delay", 3, "read strobe delay 3");
    row("LAS1BRD write strobe 1", 0x2C, 0x10000000, "write_strobe_delay", 1,
        "write strobe delay 1");
    row("LAS1BRD write hold 2", 0x2C, 0x80000000, "write_hold", 2, "write hold 2");
    row("EROMBRD width", 0x38, 0x00800000, "width", 2, "32-bit bus");
    // Chip selects.
    row("CS0BASE enabled", 0x3C, 0x00000001, "enable", 1, "enabled");
    row("CS0BASE disabled", 0x3C, 0x00000100, "enable", 0, "disabled");
    row("CS1BASE 256 bytes at 100000", 0x40, 0x00100081, "base", 0x00100000,
        "base 00100000, 256 bytes");
    row("CS3BASE no range", 0x48, 0x00000001, "base", 0, "no range");
    // INTCSR.
    row("LINTi1 enabled", 0x4C, 0x41, "lint1_enable", 1, "LINTi1 enabled");
    row("LINTi1 disabled", 0x4C, 0x40, "lint1_enable", 0, "LINTi1 disabled");
    row("LINTi1 active high", 0x4C, 0x43, "lint1_polarity", 1, "active high");
    row("LINTi1 active low", 0x4C, 0x41, "lint1_polarity", 0, "active low");
    row("LINTi1 active", 0x4C, 0x45, "lint1_status", 1, "active");
    row("LINTi1 edge", 0x4C, 0x141, "lint1_edge", 1, "edge");
    row("LINTi1 level", 0x4C, 0x41, "lint1_edge", 0, "level");
    row("LINTi2 enabled", 0x4C, 0x48, "lint2_enable", 1, "LINTi2 enabled");
    row("LINTi2 active high", 0x4C, 0x58, "lint2_polarity", 1, "active high");
    row("LINTi2 active", 0x4C, 0x68, "lint2_status", 1, "active");
    row("LINTi2 edge", 0x4C, 0x248, "lint2_edge", 1, "edge");
    row("PCI interrupt enabled", 0x4C, 0x40, "pci_enable", 1, "PCI interrupt enabled");
    row("PCI interrupt disabled", 0x4C, 0x01, "pci_enable", 0, "PCI interrupt disabled");
    row("software interrupt", 0x4C, 0xC0, "software", 1, "software interrupt set");
    row("ISA mode", 0x4C, 0x1000, "isa_mode", 1, "ISA mode");
    // CNTRL.
    row("UIO0 input 0", 0x50, 0x000, "uio0", 0, "UIO0 input 0");
    row("UIO0 output 1", 0x50, 0x006, "uio0", 6, "UIO0 output 1");
    row("UIO0 is WAITO#", 0x50, 0x001, "uio0", 1, "UIO0 is WAITO#");
    row("UIO1 is LLOCKo#", 0x50, 0x008, "uio1", 1, "UIO1 is LLOCKo#");
    row("UIO2 output 0", 0x50, 0x080, "uio2", 2, "UIO2 output 0");
    row("UIO3 is CS3#", 0x50, 0x200, "uio3", 1, "UIO3 is CS3#");
    row("UIO3 input 1", 0x50, 0x800, "uio3", 4, "UIO3 input 1");
    row("both regions decode", 0x50, 0x0000, "decode", 0, "registers in region 0 and region 1");
    row("memory only", 0x50, 0x1000, "decode", 1, "registers in region 0 only");
    row("I/O only", 0x50, 0x2000, "decode", 2, "registers in region 1 only");
    row("PCI 2.1 features", 0x50, 0x4000, "pci21", 1, "PCI 2.1 features on");
    row("flush modes", 0x50, 0x00078000, "flush_modes", 15, "flush modes 15");
    row("retry clocks", 0x50, 0x00200000, "retry_clocks", 4, "retry after 32 clocks");
    row("LOCK#", 0x50, 0x00800000, "lock", 1, "LOCK# on");
    row("EESK", 0x50, 0x01000000, "eeprom_clock", 1, "EESK 1");
    row("EECS", 0x50, 0x02000000, "eeprom_select", 1, "EECS 1");
    row("EEDI", 0x50, 0x04000000, "eeprom_data_in", 1, "EEDI 1");
    row("EEDO", 0x50, 0x08000000, "eeprom_data_out", 1, "EEDO 1");
    row("EEPROM present", 0x50, 0x10000000, "eeprom_present", 1, "EEPROM present");
    row("no EEPROM loaded", 0x50, 0x00000000, "eeprom_present", 0, "no EEPROM loaded");
    row("reload", 0x50, 0x20000000, "reload", 1, "reload set");
    row("reset", 0x50, 0x40000000, "reset", 1, "local bus held in reset");
    row("mask revision", 0x50, 0x80000000, "mask_revision", 1, "revision masked");
}

void TestBridgeDecode::everyFieldDecodes()
{
    QFETCH(uint32_t, offset);
    QFETCH(uint32_t, value);
    QFETCH(QString, field);
    QFETCH(uint32_t, fieldValue);
    QFETCH(QString, meaning);

    BridgeRegisters registers;
    registers.set(offset, value);
    const std::vector<DecodedRegister> decoded = decodeBridge(registers);
    const DecodedRegister &reg = decoded[offset / 4];
    QCOMPARE(reg.offset, offset);
    QCOMPARE(reg.value, value);
    const auto found = std::find_if(reg.fields.begin(), reg.fields.end(),
        [&](const RegisterField &f) { return QString::fromStdString(f.name) == field; });
    QVERIFY2(found != reg.fields.end(), qPrintable(field));
    QCOMPARE(found->value, fieldValue);
    QCOMPARE(QString::fromStdString(found->meaning), meaning);
}

// The 21 registers in address order, each under its own name.
void TestBridgeDecode::everyRegisterIsDecodedOnce()
{
    const std::vector<DecodedRegister> decoded = decodeBridge(soundCard());
    QCOMPARE(decoded.size(), kLocalRegisters.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        QCOMPARE(decoded[i].name, std::string(kLocalRegisters[i].name));
        QCOMPARE(decoded[i].offset, kLocalRegisters[i].offset);
        QVERIFY(!decoded[i].fields.empty());
    }
    QCOMPARE(QString::fromStdString(meaningLine(decoded[lasBase(1) / 4])),
        QString("enabled, local base 00000000"));
}

void TestBridgeDecode::localSpaceLine_data()
{
    QTest::addColumn<QList<Setting>>("settings");
    QTest::addColumn<int>("space");
    QTest::addColumn<QString>("line");

    QTest::newRow("sound local space 1") << QList<Setting>() << 1
                                         << "local space 1 (region 3): enabled, memory, 256 bytes, "
                                            "local base 00000000, 16-bit bus, little-endian, "
                                            "no prefetch";
    QTest::newRow("disabled, 8 bits")
        << QList<Setting> {{lasBase(1), 0}, {lasDescriptor(1), 0}} << 1
        << "local space 1 (region 3): DISABLED, memory, 256 bytes, "
           "local base 00000000, 8-bit bus, little-endian, "
           "no prefetch";
    QTest::newRow("unused space 0")
        << QList<Setting>() << 0 << "local space 0 (region 2): not used (range 0)";
    QTest::newRow("I/O space 3, prefetch, big-endian")
        << QList<Setting> {{lasRange(3), 0x0FFFFFF1}, {lasBase(3), 0x00000101},
               {lasDescriptor(3), 0x01800010}}
        << 3
        << "local space 3 (region 5): enabled, I/O, 16 bytes, local base 00000100, 32-bit bus, "
           "big-endian, prefetch 8 longwords";
}

void TestBridgeDecode::localSpaceLine()
{
    QFETCH(QList<Setting>, settings);
    QFETCH(int, space);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(::localSpaceLine(localSpace(with(settings), space))), line);
}

void TestBridgeDecode::findings_data()
{
    QTest::addColumn<QList<Setting>>("settings");
    QTest::addColumn<bool>("fromDefaults");
    QTest::addColumn<RegisterSource>("source");
    QTest::addColumn<qint64>("region3Size"); // -1: not told
    QTest::addColumn<QStringList>("codes");

    const auto row = [](const char *name, QList<Setting> settings, RegisterSource source,
                         QStringList codes, qint64 size = -1, bool fromDefaults = false) {
        QTest::newRow(name) << settings << fromDefaults << source << size << codes;
    };
    const RegisterSource chip = RegisterSource::Chip;
    const RegisterSource image = RegisterSource::Image;
    row("sound card", {}, chip, {});
    row("sound card, region 3 as sized", {}, chip, {}, 256);
    row("chip defaults: no EEPROM loaded", {}, chip,
        {"no-eeprom-loaded", "local-space-1-unused", "pci-interrupt-disabled"}, -1, true);
    row("local space 1 disabled", {{lasBase(1), 0}}, chip, {"local-space-1-disabled"});
    row("8-bit bus", {{lasDescriptor(1), 0}}, chip, {"local-space-1-width"});
    row("32-bit bus", {{lasDescriptor(1), 0x00800000}}, chip, {"local-space-1-width"});
    row("reserved bus width", {{lasDescriptor(1), 0x00C00000}}, chip, {"local-space-1-width"});
    row("range 0", {{lasRange(1), 0}}, chip, {"local-space-1-unused"});
    row("mask with a hole", {{lasRange(1), 0x0FF0FF00}}, chip, {"local-space-1-range"});
    row("I/O space", {{lasRange(1), 0x0FFFFF01}}, chip, {"local-space-1-io"});
    row("region 3 sized before the range", {{lasRange(1), 0x0FFFFE00}}, chip,
        {"local-space-1-size"}, 256);
    row("PCI interrupt disabled", {{INTCSR, intcsr::kLint1Enable}}, chip,
        {"pci-interrupt-disabled"});
    row("no input enabled", {{INTCSR, intcsr::kPciEnable}}, chip, {"local-interrupts-disabled"});
    row("LINTi2 alone is enough", {{INTCSR, intcsr::kPciEnable | intcsr::kLint2Enable}}, chip, {});
    row("LINTi1 active and enabled: asserted",
        {{INTCSR, intcsr::kPciEnable | intcsr::kLint1Enable | intcsr::kLint1Status}}, chip,
        {"interrupt-asserted"});
    row("software interrupt: asserted",
        {{INTCSR, intcsr::kPciEnable | intcsr::kLint1Enable | intcsr::kSoftware}}, chip,
        {"interrupt-asserted"});
    row("active but PCI disabled: not asserted",
        {{INTCSR, intcsr::kLint1Enable | intcsr::kLint1Status}}, chip, {"pci-interrupt-disabled"});
    row("LINTi2 active, disabled",
        {{INTCSR, intcsr::kPciEnable | intcsr::kLint1Enable | intcsr::kLint2Status}}, chip,
        {"lint2-active-disabled"});
    row("registers in region 1 only", {{CNTRL, cntrl::kEepromPresent | cntrl::kDecodeIoOnly}}, chip,
        {"registers-io-only"});
    row("local bus in reset", {{CNTRL, cntrl::kEepromPresent | cntrl::kSoftwareReset}}, chip,
        {"local-bus-reset"});
    row("image: sound", {{CNTRL, 0}}, image, {});
    row("image: no presence, status, reset or size to tell",
        {{CNTRL, cntrl::kSoftwareReset}, {INTCSR, 0x45}, {lasRange(1), 0x0FFFFE00}}, image, {},
        256);
    row("image: local space 1 disabled", {{lasBase(1), 0}, {CNTRL, 0}}, image,
        {"local-space-1-disabled"});
    row("image: interrupt disabled", {{INTCSR, 0}, {CNTRL, 0}}, image, {"pci-interrupt-disabled"});
}

void TestBridgeDecode::findings()
{
    QFETCH(QList<Setting>, settings);
    QFETCH(bool, fromDefaults);
    QFETCH(RegisterSource, source);
    QFETCH(qint64, region3Size);
    QFETCH(QStringList, codes);

    const BridgeRegisters registers
        = fromDefaults ? with(settings, BridgeRegisters {}) : with(settings);
    const std::optional<uint64_t> size
        = region3Size < 0 ? std::nullopt : std::optional<uint64_t>(uint64_t(region3Size));
    const std::vector<Finding> found = bridgeFindings(registers, source, size);
    QCOMPARE(::codes(found), codes);
    for (const Finding &finding : found)
        QVERIFY(finding.text.size() > 40);
}

void TestBridgeDecode::wordMeanings_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("0") << 0 << "device ID";
    QTest::newRow("1") << 1 << "vendor ID";
    QTest::newRow("3") << 3 << "class code bits 7:0, revision";
    QTest::newRow("4") << 4 << "subsystem ID";
    QTest::newRow("5") << 5 << "subsystem vendor ID";
    QTest::newRow("7") << 7 << "interrupt pin, interrupt line";
    QTest::newRow("8: LAS0RR's high half") << 8 << "LAS0RR bits 31:16";
    QTest::newRow("11: LAS1RR's low half") << 11 << "LAS1RR bits 15:0";
    QTest::newRow("20: LAS1BA's high half") << 20 << "LAS1BA bits 31:16";
    QTest::newRow("49: CNTRL's low half") << 49 << "CNTRL bits 15:0";
    QTest::newRow("50: past the image") << 50 << "not loaded";
    QTest::newRow("63") << 63 << "not loaded";
}

void TestBridgeDecode::wordMeanings()
{
    QFETCH(int, word);
    QFETCH(QString, meaning);
    QCOMPARE(QString::fromStdString(wordMeaning(word)), meaning);
}

namespace {

// The sound card's registers, with its IDs and subsystem, as an image.
EepromWords soundImage()
{
    EepromWords words {};
    words[eeprom::kDeviceIdWord] = 0x9050;
    words[eeprom::kVendorIdWord] = 0x10B5;
    words[eeprom::kSubsystemIdWord] = 0x2905;
    words[eeprom::kSubsystemVendorWord] = 0x10B5;
    const BridgeRegisters registers = with({{CNTRL, 0}});
    for (const LocalRegister &local : kLocalRegisters) {
        words[eeprom::registerHighWord(local.offset)] = uint16_t(registers.at(local.offset) >> 16);
        words[eeprom::registerLowWord(local.offset)] = uint16_t(registers.at(local.offset));
    }
    return words;
}

} // namespace

void TestBridgeDecode::imageFindings_data()
{
    QTest::addColumn<WordSettings>("words");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QStringList>("codes");

    using Words = WordSettings;
    QTest::newRow("sound image") << Words() << false << QStringList();
    QTest::newRow("blank") << Words() << true << QStringList {"eeprom-blank"};
    QTest::newRow("another device") << Words {{0, 0x9030}} << false << QStringList {"eeprom-ids"};
    QTest::newRow("another vendor") << Words {{1, 0x1234}} << false << QStringList {"eeprom-ids"};
    QTest::newRow("no subsystem vendor")
        << Words {{5, 0}} << false << QStringList {"eeprom-subsystem"};
    QTest::newRow("LAS1BA's enable bit off") << Words {{eeprom::registerLowWord(lasBase(1)), 0}}
                                             << false << QStringList {"local-space-1-disabled"};
    QTest::newRow("LAS1BRD 8 bits") << Words {{eeprom::registerHighWord(lasDescriptor(1)), 0}}
                                    << false << QStringList {"local-space-1-width"};
    QTest::newRow("INTCSR 0") << Words {{eeprom::registerLowWord(INTCSR), 0}} << false
                              << QStringList {"pci-interrupt-disabled"};
}

void TestBridgeDecode::imageFindings()
{
    QFETCH(WordSettings, words);
    QFETCH(bool, blank);
    QFETCH(QStringList, codes);

    EepromWords image = soundImage();
    if (blank)
        image.fill(0xFFFF);
    for (const auto &word : words)
        image[std::size_t(word.first)] = uint16_t(word.second);
    QCOMPARE(::codes(::imageFindings(image, 0x10B5, 0x9050)), codes);
}

// The file written is read back to the same words, its comments and the
// heading skipped; a person's own spelling of words reads too.
void TestBridgeDecode::eepromFileReadsBack()
{
    const EepromWords image = soundImage();
    const std::string text = eepromFileText(image, {"card 0 (0000:03:00.0)"});
    QVERIFY(
        text.starts_with("# card 0 (0000:03:00.0)\n9050  # 00 device ID\n10B5  # 01 vendor ID\n"));
    QVERIFY(text.find("\n0FFF  # 0A LAS1RR bits 31:16\n") != std::string::npos);
    const ParsedEepromFile parsed = parseEepromFile(text);
    QVERIFY2(parsed.words, parsed.error.c_str());
    QCOMPARE(*parsed.words, image);

    std::string handWritten = "\n  # my card\r\n0x9050\r\n10b5 # vendor\n\t5\n";
    for (int word = 3; word < 64; ++word)
        handWritten += "0\n";
    const ParsedEepromFile hand = parseEepromFile(handWritten);
    QVERIFY2(hand.words, hand.error.c_str());
    QCOMPARE((*hand.words)[0], uint16_t(0x9050));
    QCOMPARE((*hand.words)[1], uint16_t(0x10B5));
    QCOMPARE((*hand.words)[2], uint16_t(0x0005));
}

void TestBridgeDecode::eepromFileRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString words63 = QString("0\n").repeated(63);
    QTest::newRow("empty") << QString() << "the file holds 0 words, the EEPROM 64";
    QTest::newRow("63 words") << words63 << "the file holds 63 words, the EEPROM 64";
    QTest::newRow("65 words") << words63 + "0\n0\n"
                              << "line 65: more than 64 words";
    QTest::newRow("five digits") << "12345\n"
            + words63 << "line 1: \"12345\" is not one word of 1 to 4 hexadecimal digits";
    QTest::newRow("two words a line") << "9050 10B5\n" + words63
                                      << "line 1: \"9050 10B5\" is not one word of 1 to 4 "
                                         "hexadecimal digits";
    QTest::newRow("Intel HEX") << ":10000000\n" + words63
                               << "line 1: \":10000000\" is not one word of 1 to 4 hexadecimal "
                                  "digits";
    QTest::newRow("bare prefix") << "# x\n0x\n" + words63
                                 << "line 2: \"0x\" is not one word of 1 to 4 hexadecimal digits";
}

void TestBridgeDecode::eepromFileRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const ParsedEepromFile parsed = parseEepromFile(text.toStdString());
    QVERIFY(!parsed.words);
    QCOMPARE(QString::fromStdString(parsed.error), error);
}

QTEST_APPLESS_MAIN(TestBridgeDecode)
#include "tst_bridgedecode.moc"
