// The deciding logic of tarnwellctl, free of I/O: numbers, arguments,
// ranges, the dump table, JSON lines, and the memory test with its
// diagnosis against planted faults.
#include "arguments.h"
#include "batchrun.h"
#include "dumprows.h"
#include "jsonline.h"
#include "numbers.h"
#include "offsetranges.h"
#include "optiontable.h"
#include "shown.h"
#include "usage.h"
#include "wordfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

Q_DECLARE_METATYPE(std::optional<uint64_t>)

class TestCtlLogic : public QObject
{
    Q_OBJECT
private slots:
    void numbersNameTheArgumentAndItsRange_data();
    void numbersNameTheArgumentAndItsRange();
    void argumentsAreReadOrRefused_data();
    void argumentsAreReadOrRefused();
    void addressesAreReadAsLspciReadsThem_data();
    void addressesAreReadAsLspciReadsThem();
    void cardsAreChosen_data();
    void cardsAreChosen();
    void reportIsJUnitXml_data();
    void reportIsJUnitXml();
    void closingTableHasARowPerCard();
    void shownTextEscapesControls_data();
    void shownTextEscapesControls();
    void usageTellsEachOptionAndEachBaseOnce();
    void manualPageListsTheTablesOptions();
    void reachIsCheckedAgainstTheCard_data();
    void reachIsCheckedAgainstTheCard();
    void dumpTableShowsEightWordsARow_data();
    void dumpTableShowsEightWordsARow();
    void wordFileLinesAreRead_data();
    void wordFileLinesAreRead();
    void wordFileLinesComeInOrder();
    void dumpFilesRoundTripByteExact_data();
    void dumpFilesRoundTripByteExact();
    void ignoredOffsetsAreRead_data();
    void ignoredOffsetsAreRead();
    void jsonLinesParseWhateverTheText_data();
    void jsonLinesParseWhateverTheText();
};

namespace {

std::vector<std::string> words(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &word : list)
        result.push_back(word.toStdString());
    return result;
}

QStringList qlist(const std::vector<std::string> &list)
{
    QStringList result;
    for (const std::string &line : list)
        result << QString::fromStdString(line);
    return result;
}

// What the parser made of the command line, in one line that a row can name.
QString summary(const Invocation &in)
{
    static const char *names[] = {"list", "read", "write", "dump", "compare", "test", "watch",
        "regs", "eeprom", "irq", "script", "restore", "help", "version"};
    QString text = names[static_cast<int>(in.command)];
    if (in.command == Command::Help && in.helpOn)
        return text + " on " + names[static_cast<int>(*in.helpOn)];
    if (in.command == Command::Help || in.command == Command::Version)
        return text;
    if (in.command == Command::Restore)
        return text + " journal=" + QString::fromStdString(in.journal);
    auto hex = [](uint64_t value) { return QString::number(value, 16).toUpper(); };
    if (in.command != Command::List && in.command != Command::Help
        && in.command != Command::Version)
        text += in.cards.number ? " card=" + hex(*in.cards.number) : QString();
    if (in.cards.address)
        text += " address=" + QString::fromStdString(in.cards.addressText);
    if (in.cards.slot)
        text += " slot=" + QString::fromStdString(*in.cards.slot);
    if (in.first)
        text += " first=" + hex(*in.first);
    if (in.last)
        text += " last=" + hex(*in.last);
    if (in.command == Command::Read)
        text += " count=" + hex(in.count);
    for (const Invocation::Value &value : in.values)
        text += " value=" + hex(value.value) + (value.mask ? ":" + hex(*value.mask) : QString());
    if (in.width != 2)
        text += " width=" + QString::number(in.width);
    if (in.dryRun)
        text += " dry-run";
    text += " region=" + QString::number(in.region);
    if (in.json)
        text += " json";
    if (in.verify)
        text += " verify";
    if (in.yes)
        text += " yes";
    if (in.verbose)
        text += " verbose";
    if (in.command == Command::Watch)
        text += QStringLiteral(" interval=%1 count=%2")
                    .arg(in.intervalMs)
                    .arg(in.watchCount ? QString::number(*in.watchCount) : "-");
    if (in.command == Command::Test)
        text += " seed=" + QString::number(in.seed);
    if (!in.action.empty())
        text += " action=" + QString::fromStdString(in.action);
    if (!in.file.empty())
        text += " file=" + QString::fromStdString(in.file);
    if (in.force)
        text += " force";
    if (in.command == Command::Irq)
        text += " timeout=" + QString::number(in.timeoutMs);
    if (in.backup)
        text += " backup=" + QString::fromStdString(*in.backup);
    if (in.vendorId != 0x10B5 || in.deviceId != 0x9050)
        text += QStringLiteral(" device=%1:%2").arg(hex(in.vendorId), hex(in.deviceId));
    return text;
}

} // namespace

void TestCtlLogic::numbersNameTheArgumentAndItsRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<qulonglong>("highest");
    QTest::addColumn<qlonglong>("value"); // -1: refused
    QTest::addColumn<QString>("error");

    QTest::newRow("hex as the window takes it") << "1A" << true << 0xFEull << 26ll << "";
    QTest::newRow("lower case") << "fe" << true << 0xFEull << 254ll << "";
    QTest::newRow("0x prefix") << "0x1A" << true << 0xFEull << 26ll << "";
    QTest::newRow("0X prefix") << "0X1a" << true << 0xFEull << 26ll << "";
    QTest::newRow("the highest itself") << "FFFF" << true << 0xFFFFull << 65535ll << "";
    QTest::newRow("one above") << "10000" << true << 0xFFFFull << -1ll
                               << "value \"10000\" is out of range: 0 to FFFF";
    QTest::newRow("not hex") << "1G" << true << 0xFEull << -1ll
                             << "value \"1G\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("empty") << "" << true << 0xFEull << -1ll
                           << "value \"\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("prefix alone") << "0x" << true << 0xFEull << -1ll
                                  << "value \"0x\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("minus sign") << "-1" << true << 0xFEull << -1ll
                                << "value \"-1\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("blank inside") << "1 A" << true << 0xFEull << -1ll
                                  << "value \"1 A\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("beyond 64 bits") << "10000000000000000" << true << 0xFFFFull << -1ll
                                    << "value \"10000000000000000\" is out of range: 0 to FFFF";
    QTest::newRow("decimal beyond 64 bits")
        << "18446744073709551616" << false << 1000ull << -1ll
        << "value \"18446744073709551616\" is out of range: 0 to 1000";
    QTest::newRow("64 bits, hex") << "FFFFFFFFFFFFFFFF" << true << 0xFFFFull << -1ll
                                  << "value \"FFFFFFFFFFFFFFFF\" is out of range: 0 to FFFF";
    QTest::newRow("a newline and an escape sequence shown escaped")
        << "1\n\x1b[2J" << true << 0xFEull << -1ll
        << "value \"1\\n\\x1B[2J\" is not a hexadecimal number (0 to FE)";
    QTest::newRow("decimal") << "250" << false << 1000ull << 250ll << "";
    QTest::newRow("decimal refuses hex")
        << "1A" << false << 1000ull << -1ll << "value \"1A\" is not a decimal number (0 to 1000)";
    QTest::newRow("decimal range")
        << "1001" << false << 1000ull << -1ll << "value \"1001\" is out of range: 0 to 1000";
}

void TestCtlLogic::numbersNameTheArgumentAndItsRange()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(qulonglong, highest);
    QFETCH(qlonglong, value);
    QFETCH(QString, error);
    const CheckedNumber checked = checkNumber(
        "value", text.toStdString(), 0, highest, hex ? NumberBase::Hex : NumberBase::Decimal);
    QCOMPARE(checked.value.has_value(), value >= 0);
    if (value >= 0)
        QCOMPARE(static_cast<qlonglong>(*checked.value), value);
    QCOMPARE(QString::fromStdString(checked.error), error);
}

void TestCtlLogic::argumentsAreReadOrRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the summary, or "error: " and the message

    QTest::newRow("list") << QStringList {"list"} << "list region=3";
    QTest::newRow("list, json, region")
        << QStringList {"--json", "list", "--region", "2"} << "list region=2 json";
    QTest::newRow("read one word")
        << QStringList {"read", "1", "1A"} << "read card=1 first=1A count=1 region=3";
    QTest::newRow("read words, 0x")
        << QStringList {"read", "0x0", "0x10", "0x8"} << "read card=0 first=10 count=8 region=3";
    QTest::newRow("write with verify") << QStringList {"write", "--verify", "0", "10", "BEEF", "0",
        "ffff"} << "write card=0 first=10 value=BEEF value=0 value=FFFF region=3 verify";
    QTest::newRow("dump, whole region") << QStringList {"dump", "0"} << "dump card=0 region=3";
    QTest::newRow("dump from") << QStringList {"dump", "0", "20"}
                               << "dump card=0 first=20 region=3";
    QTest::newRow("dump range, region=") << QStringList {"dump", "--region=5", "0", "20", "3E"}
                                         << "dump card=0 first=20 last=3E region=5";
    QTest::newRow("test range, yes, seed") << QStringList {"test", "-y", "--seed", "77", "1", "0",
        "FE"} << "test card=1 first=0 last=FE region=3 yes seed=77";
    QTest::newRow("test, backup") << QStringList {"test", "--backup", "/tmp/a b", "0"}
                                  << "test card=0 region=3 seed=1 backup=/tmp/a b";
    QTest::newRow("backup applies to test alone") << QStringList {
        "dump", "--backup=x", "0"} << "error: --backup does not apply to dump: only to test";
    QTest::newRow("backup, empty")
        << QStringList {"test", "--backup=", "0"} << "error: --backup needs a file name";
    QTest::newRow("restore a journal")
        << QStringList {"restore", "--", "-journal"} << "restore journal=-journal";
    QTest::newRow("restore without a journal")
        << QStringList {"restore"} << "error: too few arguments: restore JOURNAL";
    QTest::newRow("watch with interval and count") << QStringList {"watch", "0", "1A", "--interval",
        "50", "--count", "3"} << "watch card=0 first=1A region=3 interval=50 count=3";
    QTest::newRow("other IDs") << QStringList {"-d", "10ec:8139", "dump", "0"}
                               << "dump card=0 region=3 device=10EC:8139";
    QTest::newRow("other IDs, 0x")
        << QStringList {"--device=0x1af4:0x1110", "list"} << "list region=3 device=1AF4:1110";
    QTest::newRow("IDs without colon") << QStringList {"--device", "10ec", "list"}
                                       << "error: --device \"10ec\" is not VENDOR:DEVICE";
    QTest::newRow("vendor beyond 16 bits") << QStringList {"--device", "10000:1",
        "list"} << "error: --device vendor \"10000\" is out of range: 0 to FFFF";
    QTest::newRow("device not hex") << QStringList {"--device",
        "10b5:", "list"} << "error: --device device \"\" is not a hexadecimal number (0 to FFFF)";
    QTest::newRow("-- ends the options")
        << QStringList {"read", "--", "0", "2"} << "read card=0 first=2 count=1 region=3";
    QTest::newRow("verbose, short") << QStringList {"-v", "list"} << "list region=3 verbose";
    QTest::newRow("help wins over missing operands")
        << QStringList {"read", "0", "--help"} << "help on read";
    QTest::newRow("version") << QStringList {"-V"} << "version";

    QTest::newRow("help on a command") << QStringList {"write", "-h"} << "help on write";
    QTest::newRow("help, an unknown word") << QStringList {"--help", "peek"} << "help";

    const QString commands
        = "list, read, write, dump, compare, test, watch, regs, eeprom, irq, script, restore";
    QTest::newRow("no command") << QStringList {} << "error: no command given: one of " + commands;
    QTest::newRow("empty command")
        << QStringList {"", "0"} << "error: unknown command \"\": one of " + commands;
    QTest::newRow("unknown command")
        << QStringList {"peek", "0"} << "error: unknown command \"peek\": one of " + commands;
    QTest::newRow("command with an escape sequence") << QStringList {
        "\x1b]0;title\x07"} << "error: unknown command \"\\x1B]0;title\\x07\": one of " + commands;
    QTest::newRow("unknown option")
        << QStringList {"list", "--fast"} << "error: unknown option \"--fast\"";
    QTest::newRow("unknown option with a newline")
        << QStringList {"list", "--a\nb"} << "error: unknown option \"--a\\nb\"";
    QTest::newRow("option given twice") << QStringList {"--region", "2", "read", "--region", "3",
        "0", "0"} << "error: --region is given twice: give it once";
    QTest::newRow("option given twice, short and long")
        << QStringList {"-y", "test", "--yes", "0"} << "error: --yes is given twice: give it once";
    QTest::newRow("help takes no value")
        << QStringList {"--help=foo"} << "error: --help takes no value";
    QTest::newRow("negative offset") << QStringList {
        "read", "0", "-2"} << "error: offset \"-2\" is not a hexadecimal number (0 to 7FFFFFFF)";
    QTest::newRow("offset beyond 64 bits")
        << QStringList {"read", "0", "1FFFFFFFFFFFFFFFF"}
        << "error: offset \"1FFFFFFFFFFFFFFFF\" is out of range: 0 to 7FFFFFFF";
    QTest::newRow("too few") << QStringList {"read", "0"}
                             << "error: too few arguments: read CARD OFFSET [COUNT]";
    QTest::newRow("too many") << QStringList {"watch", "0", "1", "2"}
                              << "error: too many arguments: watch CARD OFFSET";
    QTest::newRow("card not hex") << QStringList {"read", "x", "0"}
                                  << "error: card \"x\" is not a hexadecimal number (0 to 7FFE)";
    QTest::newRow("card beyond a count")
        << QStringList {"dump", "7FFF"} << "error: card \"7FFF\" is out of range: 0 to 7FFE";
    QTest::newRow("value beyond a word") << QStringList {"write", "0", "0", "10000"}
                                         << "error: value \"10000\" is out of range: 0 to FFFF";
    QTest::newRow("offset beyond the library's") << QStringList {
        "read", "0", "80000000"} << "error: offset \"80000000\" is out of range: 0 to 7FFFFFFF";
    QTest::newRow("count 0") << QStringList {"read", "0", "0", "0"}
                             << "error: count \"0\" is out of range: 1 to 40000000";
    QTest::newRow("region 6") << QStringList {"--region", "6", "list"}
                              << "error: --region \"6\" is out of range: 0 to 5";
    QTest::newRow("region without value")
        << QStringList {"list", "--region"} << "error: --region needs a value: N";
    QTest::newRow("flag with value")
        << QStringList {"--json=1", "list"} << "error: --json takes no value";
    QTest::newRow("interval is decimal") << QStringList {"watch", "0", "0", "--interval",
        "1A"} << "error: --interval \"1A\" is not a decimal number (1 to 3600000)";
    QTest::newRow("verify on read") << QStringList {"read", "--verify", "0", "0"}
                                    << "error: --verify does not apply to read: only to write";
    QTest::newRow("yes on read") << QStringList {"read", "--yes", "0", "0"}
                                 << "error: --yes does not apply to read: only to write, test, "
                                    "eeprom";
    QTest::newRow("yes on write, for regions 0 and 1") << QStringList {"write", "--yes", "--region",
        "0", "0", "0", "1"} << "write card=0 first=0 value=1 region=0 yes";
    QTest::newRow("regs") << QStringList {"regs", "1"} << "regs card=1 region=3";
    QTest::newRow("regs takes the card alone")
        << QStringList {"regs", "1", "2"} << "error: too many arguments: regs CARD";
    QTest::newRow("eeprom read to a file") << QStringList {"eeprom", "read", "0", "image.txt"}
                                           << "eeprom card=0 region=3 action=read file=image.txt";
    QTest::newRow("eeprom read, no file")
        << QStringList {"eeprom", "read", "0"} << "eeprom card=0 region=3 action=read";
    QTest::newRow("eeprom write, forced, by address")
        << QStringList {"eeprom", "-s", "03:00.0", "write", "--force", "--yes", "other.txt"}
        << "eeprom address=03:00.0 region=3 yes action=write file=other.txt force";
    QTest::newRow("eeprom verify needs a file")
        << QStringList {"eeprom", "verify", "0"} << "error: eeprom verify needs a FILE";
    QTest::newRow("eeprom write needs a file")
        << QStringList {"eeprom", "write", "0"} << "error: eeprom write needs a FILE";
    QTest::newRow("eeprom reload takes no file")
        << QStringList {"eeprom", "reload", "0", "x"} << "error: eeprom reload takes no FILE";
    QTest::newRow("eeprom, an unknown action") << QStringList {
        "eeprom", "erase", "0"} << "error: ACTION \"erase\" is none of read, verify, write, reload";
    QTest::newRow("force on eeprom read") << QStringList {"eeprom", "--force", "read", "0"}
                                          << "error: --force applies to eeprom write alone";
    QTest::newRow("force beyond eeprom") << QStringList {"regs", "--force", "0"}
                                         << "error: --force does not apply to regs: only to eeprom";
    QTest::newRow("irq with a timeout")
        << QStringList {"irq", "--timeout", "500", "0"} << "irq card=0 region=3 timeout=500";
    QTest::newRow("irq's timeout is decimal") << QStringList {"irq", "--timeout", "1F4",
        "0"} << "error: --timeout \"1F4\" is not a decimal number (1 to 600000)";
    QTest::newRow("test with first alone") << QStringList {
        "test", "0", "10"} << "error: a wrong number of arguments: test CARD [FIRST LAST]";
    QTest::newRow("card by address") << QStringList {"-s", "03:00.0", "read", "1A"}
                                     << "read address=03:00.0 first=1A count=1 region=3";
    QTest::newRow("card by address, long, after the command") << QStringList {
        "dump", "--address=0000:03:00.0", "20"} << "dump address=0000:03:00.0 first=20 region=3";
    QTest::newRow("card by slot") << QStringList {"write", "--slot", "3", "10", "BEEF"}
                                  << "write slot=3 first=10 value=BEEF region=3";
    QTest::newRow("list narrowed by address")
        << QStringList {"list", "-s", "3:"} << "list address=3: region=3";
    QTest::newRow("card by address and by number") << QStringList {"-s", "03:00.0", "dump", "0",
        "0", "FE"} << "error: too many arguments: dump [FIRST [LAST]]";
    QTest::newRow("card by address, too few")
        << QStringList {"-s", "03:00.0", "read"} << "error: too few arguments: read OFFSET [COUNT]";
    QTest::newRow("a bad address") << QStringList {"-s", "03:20.0", "read", "0"}
                                   << "error: -s \"03:20.0\": device \"20\" is not 0 to 1F";
    QTest::newRow("compare, ignoring") << QStringList {"compare", "--ignore", "10,20-2E", "1",
        "good.dump"} << "compare card=1 region=3 file=good.dump";
    QTest::newRow("write from a file") << QStringList {"write", "--from", "good.dump", "1"}
                                       << "write card=1 region=3 file=good.dump";
    QTest::newRow("write from a file, and values") << QStringList {"write", "--from", "good.dump",
        "1", "10", "BEEF"} << "error: too many arguments: write CARD";
    QTest::newRow("write from a file by address") << QStringList {"-s", "3:0.0", "write",
        "--from=good.dump"} << "write address=3:0.0 region=3 file=good.dump";
    QTest::newRow("from on dump") << QStringList {"dump", "--from", "x", "0"}
                                  << "error: --from does not apply to dump: only to write";
    QTest::newRow("compare without a file")
        << QStringList {"compare", "0"} << "error: too few arguments: compare CARD FILE";
    QTest::newRow("-w 4, a 32-bit value") << QStringList {"write", "-w", "4", "0", "10",
        "DEADBEEF"} << "write card=0 first=10 value=DEADBEEF width=4 region=3";
    QTest::newRow("-w1 as getopt takes it, beyond a byte") << QStringList {
        "write", "-w1", "0", "10", "100"} << "error: value \"100\" is out of range: 0 to FF";
    QTest::newRow("a flag with something after it")
        << QStringList {"-vx", "list"} << "error: unknown option \"-vx\"";
    QTest::newRow("-w 3") << QStringList {"read", "-w", "3", "0", "0"}
                          << "error: --width \"3\" is not 1, 2 or 4";
    QTest::newRow("-w 8") << QStringList {"read", "-w", "8", "0", "0"}
                          << "error: --width \"8\" is out of range: 1 to 4";
    QTest::newRow("-w on test") << QStringList {"test", "-w", "4",
        "0"} << "error: --width does not apply to test: only to read, write, dump, watch";
    QTest::newRow("VALUE:MASK") << QStringList {"write", "0", "10", "0A:0F", "FFFF"}
                                << "write card=0 first=10 value=A:F value=FFFF region=3";
    QTest::newRow("VALUE outside MASK")
        << QStringList {"write", "0", "10", "1F:0F"} << "error: VALUE 1F sets bits outside MASK F";
    QTest::newRow("MASK not hex") << QStringList {"write", "0", "10", "1:x"}
                                  << "error: mask \"x\" is not a hexadecimal number (0 to FFFF)";
    QTest::newRow("a script from a file")
        << QStringList {"--json", "script", "bench.txt"} << "script region=3 json";
    QTest::newRow("a script naming a card")
        << QStringList {"-s", "3:0.0", "script"}
        << "error: --address does not apply to script: only to "
           "list, read, write, dump, compare, test, watch, regs, eeprom, irq";
    QTest::newRow("dry run") << QStringList {"write", "--dry-run", "0", "10", "1"}
                             << "write card=0 first=10 value=1 dry-run region=3";
    QTest::newRow("an empty slot name") << QStringList {"--slot=", "read",
        "0"} << "error: --slot needs a slot's name, as /sys/bus/pci/slots lists them";
}

void TestCtlLogic::argumentsAreReadOrRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const ParsedArguments parsed = parseArguments(words(arguments));
    const QString got = parsed.invocation ? summary(*parsed.invocation)
                                          : "error: " + QString::fromStdString(parsed.error);
    QCOMPARE(got, expected);
}

void TestCtlLogic::addressesAreReadAsLspciReadsThem_data()
{
    QTest::addColumn<QString>("pattern");
    // The addresses of four cards that it takes, or "error: " and the message.
    QTest::addColumn<QString>("taken");

    QTest::newRow("full") << "0000:03:00.0"
                          << "0000:03:00.0";
    QTest::newRow("bus, device, function") << "03:00.0"
                                           << "0000:03:00.0 0001:03:00.0";
    QTest::newRow("bus and device: every function") << "03:00"
                                                    << "0000:03:00.0 0000:03:00.1 0001:03:00.0";
    QTest::newRow("device alone") << "1f"
                                  << "0000:04:1f.7";
    QTest::newRow("device and function") << "0.1"
                                         << "0000:03:00.1";
    QTest::newRow("one hexadecimal digit") << "3:0.0"
                                           << "0000:03:00.0 0001:03:00.0";
    QTest::newRow("0x as strtol takes it") << "0x3:0x0.1"
                                           << "0000:03:00.1";
    QTest::newRow("bus only: any device") << "4:"
                                          << "0000:04:1f.7";
    QTest::newRow("domain given") << "1:3:0"
                                  << "0001:03:00.0";
    QTest::newRow("wildcards") << "*:*.1"
                               << "0000:03:00.1";
    QTest::newRow("empty parts") << "::."
                                 << "0000:03:00.0 0000:03:00.1 0001:03:00.0 0000:04:1f.7";
    QTest::newRow("upper case") << "04:1F.7"
                                << "0000:04:1f.7";
    QTest::newRow("device beyond 1F") << "03:20.0"
                                      << "error: -s \"03:20.0\": device \"20\" is not 0 to 1F";
    QTest::newRow("function beyond 7") << "03:00.8"
                                       << "error: -s \"03:00.8\": function \"8\" is not 0 to 7";
    QTest::newRow("bus beyond FF") << "100:00.0"
                                   << "error: -s \"100:00.0\": bus \"100\" is not 0 to FF";
    QTest::newRow("domain beyond 31 bits")
        << "80000000:0:0"
        << "error: -s \"80000000:0:0\": domain \"80000000\" is not 0 to 7FFFFFFF";
    QTest::newRow("not hexadecimal") << "0g:00.0"
                                     << "error: -s \"0g:00.0\": bus \"0g\" is not 0 to FF";
    QTest::newRow("three colons")
        << "0:0:0:0"
        << "error: -s \"0:0:0:0\" is not [[DOMAIN:]BUS:]DEVICE[.FUNCTION]";
    QTest::newRow("a newline") << "03\n:0"
                               << "error: -s \"03\\n:0\": bus \"03\\n\" is not 0 to FF";
    QTest::newRow("a sign") << "-3:0"
                            << "error: -s \"-3:0\": bus \"-3\" is not 0 to FF";
}

void TestCtlLogic::addressesAreReadAsLspciReadsThem()
{
    QFETCH(QString, pattern);
    QFETCH(QString, taken);
    const ParsedAddress parsed = parseAddressPattern(pattern.toStdString());
    if (!parsed.pattern) {
        QCOMPARE("error: " + QString::fromStdString(parsed.error), taken);
        return;
    }
    QStringList matched;
    for (const char *address : {"0000:03:00.0", "0000:03:00.1", "0001:03:00.0", "0000:04:1f.7"})
        if (parsed.pattern->matches(address))
            matched << address;
    QCOMPARE(matched.join(' '), taken);
    QVERIFY(!parsed.pattern->matches("sim:3"));
    QVERIFY(!parsed.pattern->matches(""));
}

void TestCtlLogic::cardsAreChosen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("described"); // the library describes its cards
    QTest::addColumn<QString>("chosen"); // the counted indexes, or the status and the message

    const QString all = "(0000:02:00.0, 0000:03:00.0, 0000:03:00.1)";
    QTest::newRow("by number") << QStringList {"dump", "2"} << true << "2";
    QTest::newRow("by number, undescribed") << QStringList {"dump", "1"} << false << "1";
    QTest::newRow("by number, not there") << QStringList {
        "dump", "3"} << true << "1: card 3 is not there: 0 to 2 (3 cards 10B5:9050 counted)";
    QTest::newRow("by address") << QStringList {"-s", "3:0.1", "dump"} << true << "2";
    QTest::newRow("by full address") << QStringList {"-s", "0000:02:00.0", "dump"} << true << "0";
    QTest::newRow("by address, none there") << QStringList {"-s", "5:0",
        "dump"} << true << "1: -s \"5:0\": no such card among the 3 cards 10B5:9050 counted " + all;
    QTest::newRow("by address, two there")
        << QStringList {"-s", "3:0", "dump"} << true
        << "2: -s \"3:0\" names 2 cards (0000:03:00.0, 0000:03:00.1): name one, or give --all "
           "where it applies";
    QTest::newRow("by slot") << QStringList {"--slot", "7", "dump"} << true << "1";
    QTest::newRow("by slot, none there")
        << QStringList {"--slot", "9", "dump"} << true
        << "1: --slot \"9\": no such card among the 3 cards 10B5:9050 counted " + all;
    QTest::newRow("by address, undescribed")
        << QStringList {"-s", "3:0.0", "dump"} << false
        << "2: -s \"3:0.0\": the card library describes no card, so cards go by number: 0 to 2";
    QTest::newRow("by slot, undescribed")
        << QStringList {"--slot", "7", "dump"} << false
        << "2: --slot \"7\": the card library describes no card, so cards go by number: 0 to 2";
}

void TestCtlLogic::cardsAreChosen()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, described);
    QFETCH(QString, chosen);
    const ParsedArguments parsed = parseArguments(words(arguments));
    QVERIFY2(parsed.invocation, parsed.error.c_str());
    std::vector<CardPlace> places(3);
    if (described)
        places = {{"0000:02:00.0", ""}, {"0000:03:00.0", "7"}, {"0000:03:00.1", "7-1"}};
    const ChosenCards cards = chooseCards(parsed.invocation->cards, places, "10B5:9050");
    QStringList got;
    for (int card : cards.cards)
        got << QString::number(card);
    QCOMPARE(cards.error.empty()
            ? got.join(' ')
            : QString::number(cards.status) + ": " + QString::fromStdString(cards.error),
        chosen);
}

using Verdicts = std::vector<CardVerdict>;

void TestCtlLogic::reportIsJUnitXml_data()
{
    QTest::addColumn<Verdicts>("cards");
    // What a parser reads back: per test case "classname/name:outcome", the
    // outcome "pass", or the element and its message.
    QTest::addColumn<QStringList>("cases");
    QTest::addColumn<QString>("totals"); // tests/failures/errors of <testsuites>

    const CardVerdict pass {0, "0000:02:00.0", "3", "10b5:2905", "test", "pass", 0, 0.25, {}};
    const CardVerdict fail {1, "0000:03:00.0", "", "", "test", "fail", 17, 0.5,
        {"suspect: data bit D3 stuck at 1 at offset 1A", "fault at 1A: wrote 0001, read 0009"}};
    const CardVerdict error {2, "", "", "", "test", "error", 0, 0.125, {"every access fails"}};
    QTest::newRow("all pass") << Verdicts {pass} << QStringList {"0000:02:00.0/test:pass"}
                              << "1/0/0";
    QTest::newRow("a failure and an error")
        << Verdicts {pass, fail, error}
        << QStringList {"0000:02:00.0/test:pass",
               "0000:03:00.0/test:failure 17 faults on card 1: suspect: data bit D3 stuck at 1 at "
               "offset 1A",
               "card 2/test:error error on card 2: every access fails"}
        << "3/1/1";
    CardVerdict dump = pass;
    dump.check = "dump";
    QTest::newRow("two checks, a suite each")
        << Verdicts {pass, dump} << QStringList {"0000:02:00.0/dump:pass", "0000:02:00.0/test:pass"}
        << "2/0/0";
    CardVerdict nasty = error;
    nasty.address = "<a&b>\"'";
    nasty.details = {"line\nbreak \x1b[2J \x01 ]]> </error>"};
    QTest::newRow("markup and control characters in the texts")
        << Verdicts {nasty}
        << QStringList {"<a&b>\"'/test:error error on card 2: line\\nbreak \\x1B[2J \\x01 ]]> "
                        "</error>"}
        << "1/0/1";
    QTest::newRow("no card") << Verdicts {} << QStringList {} << "0/0/0";
}

// The report read back through a real XML parser: well-formed, one test case
// per card and check, the outcome of each, and the totals.
void TestCtlLogic::reportIsJUnitXml()
{
    QFETCH(Verdicts, cards);
    QFETCH(QStringList, cases);
    QFETCH(QString, totals);
    BatchRun run {"2027-01-05T03:00:00.000Z", cards};
    QXmlStreamReader xml(QByteArray::fromStdString(junitReport(run)));
    QStringList read;
    QString readTotals;
    QString current;
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto value = [&](const char *name) { return attributes.value(name).toString(); };
        if (xml.name() == u"testsuites")
            readTotals = value("tests") + "/" + value("failures") + "/" + value("errors");
        if (xml.name() == u"testcase") {
            if (!current.isEmpty())
                read << current + ":pass";
            current = value("classname") + "/" + value("name");
        }
        if (xml.name() == u"failure" || xml.name() == u"error") {
            read << current + ":" + xml.name().toString() + " " + value("message");
            current.clear();
        }
    }
    if (!current.isEmpty())
        read << current + ":pass";
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    read.sort();
    QCOMPARE(read, cases);
    QCOMPARE(readTotals, totals);
}

void TestCtlLogic::closingTableHasARowPerCard()
{
    const BatchRun run {"",
        {{0, "0000:02:00.0", "3", "10b5:2905", "test", "pass", 0, 0.0123, {}},
            {1, "0000:03:00.0", "\x1b[2J", "", "test", "fail", 17, 1.5, {}}}};
    QCOMPARE(qlist(closingTable(run)),
        (QStringList {"card  address       slot     subsystem  check  verdict  faults  time",
            "0     0000:02:00.0  3        10b5:2905  test   PASS     0       12.3 ms",
            "1     0000:03:00.0  \\x1B[2J  -          test   FAIL     17      1500.0 ms",
            "2 cards: 1 passed, 1 not; FAIL"}));
}

void TestCtlLogic::shownTextEscapesControls_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QByteArray("slot 3") << "slot 3";
    QTest::newRow("newline, tab, return") << QByteArray("a\nb\tc\rd") << "a\\nb\\tc\\rd";
    QTest::newRow("escape sequence") << QByteArray("\x1b[31mred") << "\\x1B[31mred";
    QTest::newRow("delete") << QByteArray("a\x7f") << "a\\x7F";
    QTest::newRow("C1 control") << QByteArray("a\xc2\x9b"
                                              "2J")
                                << "a\\xC2\\x9B2J";
    QTest::newRow("UTF-8 kept") << QByteArray("Steckplatz \xc3\xa4") << "Steckplatz \u00e4";
    QTest::newRow("broken UTF-8") << QByteArray("a\xff\xc3") << "a\\xFF\\xC3";
    QTest::newRow("backslash doubled") << QByteArray("a\\n") << "a\\\\n";
}

void TestCtlLogic::shownTextEscapesControls()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(::shown(text.toStdString())), shown);
}

void TestCtlLogic::usageTellsEachOptionAndEachBaseOnce()
{
    const QStringList lines = QString::fromStdString(usageText()).split('\n');
    const qsizetype numbers = lines.indexOf("Numbers:");
    QVERIFY(numbers > 0);
    QStringList bases;
    for (qsizetype i = numbers + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
        bases += (lines[i].contains(": ") ? lines[i].section(": ", 1) : lines[i])
                     .simplified()
                     .split(' ');
    for (const OptionRow &option : optionTable()) {
        const QString name = QString::fromUtf8(option.name.data(), option.name.size());
        const QString heading = QString::fromStdString(optionHeading(option));
        QCOMPARE(
            lines.filter(QRegularExpression("^  " + QRegularExpression::escape(heading) + "  "))
                .size(),
            1);
        QCOMPARE(bases.count(name),
            option.value == OptionValue::None || option.value == OptionValue::Text ? 0 : 1);
    }
    for (const OperandRow &operand : operandTable())
        QCOMPARE(bases.count(QString::fromUtf8(operand.name.data(), operand.name.size())),
            operand.value == OptionValue::Text ? 0 : 1);
}

namespace {

// The headings of a section of the manual page's source: its lines that
// start in bold.
QStringList manualHeadings(const QString &section)
{
    QFile page(TARNWELLCTL_MANUAL);
    if (!page.open(QIODevice::ReadOnly))
        return {"cannot read " TARNWELLCTL_MANUAL};
    const QStringList lines = QString::fromUtf8(page.readAll()).split('\n');
    QStringList headings;
    for (qsizetype i = lines.indexOf("# " + section) + 1;
         i > 0 && i < lines.size() && !lines[i].startsWith("# "); ++i)
        if (lines[i].startsWith('*'))
            headings << lines[i];
    return headings;
}

// "VENDOR:DEVICE" as the page writes it, "_VENDOR_:_DEVICE_".
QString manualWords(std::string_view words)
{
    return QString::fromUtf8(words.data(), words.size())
        .replace(QRegularExpression("([A-Z][A-Z_]*)"), "_\\1_");
}

} // namespace

// The manual page's OPTIONS and COMMANDS name exactly the tables' options
// and commands, in their order, as the usage does: "*-d*, *--device*
// _VENDOR_:_DEVICE_", "*read* _CARD_ _OFFSET_ [_COUNT_]".
void TestCtlLogic::manualPageListsTheTablesOptions()
{
    QStringList options;
    for (const OptionRow &option : optionTable()) {
        QString heading;
        if (option.shortName != 0)
            heading = QStringLiteral("*-%1*, ").arg(QChar(option.shortName));
        heading += "*" + QString::fromUtf8(option.name.data(), option.name.size()) + "*";
        if (!option.valueName.empty())
            heading += " " + manualWords(option.valueName);
        options << heading;
    }
    QCOMPARE(manualHeadings("OPTIONS"), options);

    QStringList commands;
    for (const CommandRow &command : commandTable())
        commands << ("*" + QString::fromUtf8(command.name.data(), command.name.size()) + "*"
            + (command.operands.empty() ? "" : " " + manualWords(command.operands)));
    QCOMPARE(manualHeadings("COMMANDS"), commands);
}

void TestCtlLogic::reachIsCheckedAgainstTheCard_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qlonglong>("regionSize"); // -1: the library tells none
    QTest::addColumn<QString>("expected"); // "first-last", or the error

    QTest::newRow("dump, whole region") << QStringList {"dump", "0"} << 256ll << "0-FE";
    QTest::newRow("dump, odd-sized region") << QStringList {"dump", "0"} << 7ll << "0-4";
    QTest::newRow("dump, no size told") << QStringList {"dump", "0"} << -1ll << "0-FE";
    QTest::newRow("dump of a large region")
        << QStringList {"dump", "0", "FFF00"} << 1048576ll << "FFF00-FFFFE";
    QTest::newRow("test range") << QStringList {"test", "0", "10", "2E"} << 256ll << "10-2E";
    QTest::newRow("dump, odd first")
        << QStringList {"dump", "0", "3"} << 256ll << "first 3 is odd: words start at even offsets";
    QTest::newRow("test, odd last") << QStringList {"test", "0", "0", "11"} << 256ll
                                    << "last 11 is odd: words start at even offsets";
    QTest::newRow("dump, last below first")
        << QStringList {"dump", "0", "20", "10"} << 256ll << "last 10 is below first 20";
    QTest::newRow("dump, last past the end") << QStringList {"dump", "0", "0",
        "100"} << 256ll << "last 100 is out of range: 0 to FE (region 3 holds 256 bytes)";
    QTest::newRow("read, last word") << QStringList {"read", "0", "FE"} << 256ll << "FE-FE";
    QTest::newRow("read, odd offset") << QStringList {"read", "0", "1B", "2"} << 256ll << "1B-1D";
    QTest::newRow("read past the end") << QStringList {"read", "0",
        "FF"} << 256ll << "offset FF is out of range: 0 to FE (region 3 holds 256 bytes)";
    QTest::newRow("read, no size told")
        << QStringList {"read", "0", "100"} << -1ll
        << "offset 100 is out of range: 0 to FE (the card library tells no size of region 3)";
    QTest::newRow("read count past the end")
        << QStringList {"read", "0", "F0", "9"} << 256ll
        << "count 9 reaches past the end: at most 8 words from F0 (region 3 holds 256 bytes)";
    QTest::newRow("write values past the end")
        << QStringList {"write", "0", "FC", "1", "2", "3"} << 256ll
        << "the values reach past the end: at most 2 words from FC (region 3 holds 256 bytes)";
    QTest::newRow("watch in a region of 2")
        << QStringList {"watch", "--region", "2", "0", "0"} << 2ll << "0-0";
    QTest::newRow("read -w 4") << QStringList {"read", "-w", "4", "0", "F8", "2"} << 256ll
                               << "F8-FC";
    QTest::newRow("read -w 4 past the end")
        << QStringList {"read", "-w", "4", "0", "FC", "2"} << 256ll
        << "count 2 reaches past the end: at most 1 words from FC (region 3 holds 256 bytes)";
    QTest::newRow("read -w 4 misplaced") << QStringList {"read", "-w", "4", "0", "2"} << 256ll
                                         << "offset 2 is not a multiple of 4 (-w 4)";
    QTest::newRow("dump -w 1, odd first and last")
        << QStringList {"dump", "-w", "1", "0", "3", "7"} << 256ll << "3-7";
    QTest::newRow("dump -w 1, whole region")
        << QStringList {"dump", "-w", "1", "0"} << 256ll << "0-FF";
    QTest::newRow("dump -w 4, no size told")
        << QStringList {"dump", "-w", "4", "0"} << -1ll << "0-FC";
    QTest::newRow("a region of one byte")
        << QStringList {"dump", "--region", "4", "0"} << 1ll << "region 4 holds no whole word";
}

void TestCtlLogic::reachIsCheckedAgainstTheCard()
{
    QFETCH(QStringList, arguments);
    QFETCH(qlonglong, regionSize);
    QFETCH(QString, expected);
    const ParsedArguments parsed = parseArguments(words(arguments));
    QVERIFY2(parsed.invocation, parsed.error.c_str());
    const CheckedReach checked = checkReach(
        *parsed.invocation, regionSize < 0 ? std::nullopt : std::optional<uint64_t>(regionSize));
    const QString got = checked.reach ? QString::fromStdString(hexText(checked.reach->first)) + "-"
            + QString::fromStdString(hexText(checked.reach->last))
                                      : QString::fromStdString(checked.error);
    QCOMPARE(got, expected);
}

void TestCtlLogic::dumpTableShowsEightWordsARow_data()
{
    QTest::addColumn<qulonglong>("first");
    QTest::addColumn<QList<int>>("values"); // -1: could not be read
    QTest::addColumn<QStringList>("lines");

    const QString head = "       0    2    4    6    8    A    C    E";
    QTest::newRow("two whole rows")
        << 0ull << QList<int> {0, 1, 2, 3, 4, 5, 6, 7, 0x1234, 9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xFFFF}
        << QStringList {head, "00: 0000 0001 0002 0003 0004 0005 0006 0007",
               "10: 1234 0009 000A 000B 000C 000D 000E FFFF"};
    QTest::newRow("failed words show ----")
        << 0ull << QList<int> {0xBEEF, -1, -1, 0xFFFF, 1, 2, 3, 4}
        << QStringList {head, "00: BEEF ---- ---- FFFF 0001 0002 0003 0004"};
    QTest::newRow("starting and ending inside rows")
        << 0x1Cull << QList<int> {0xAAAA, 0xBBBB, 0xCCCC}
        << QStringList {head, "10:                               AAAA BBBB", "20: CCCC"};
    QTest::newRow("wide offsets") << 0x1FFF0ull << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}
                                  << QStringList {"          0    2    4    6    8    A    C    E",
                                         "1FFF0: 0001 0002 0003 0004 0005 0006 0007 0008",
                                         "20000: 0009"};
    QTest::newRow("nothing") << 0ull << QList<int> {} << QStringList {};
}

namespace {

// The rows of a dump of these words from first on, the head first.
QStringList dumpLines(uint64_t first, const QList<int> &values, int width = 2)
{
    if (values.isEmpty())
        return {};
    DumpRows rows(first, first + static_cast<uint64_t>(width) * (values.size() - 1), width);
    QStringList lines {QString::fromStdString(rows.head())};
    for (int value : values)
        if (const std::optional<std::string> line
            = rows.add(value < 0 ? std::nullopt : std::optional<uint32_t>(value)))
            lines << QString::fromStdString(*line);
    return lines;
}

} // namespace

void TestCtlLogic::dumpTableShowsEightWordsARow()
{
    QFETCH(qulonglong, first);
    QFETCH(QList<int>, values);
    QFETCH(QStringList, lines);
    QCOMPARE(dumpLines(first, values), lines);
}

void TestCtlLogic::wordFileLinesAreRead_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("read"); // "OFFSET/WIDTH: words", "skipped", or "error: ..."

    QTest::newRow("a row") << "10: 0001 0002 FFFF"
                           << "10/2: 1 2 FFFF";
    QTest::newRow("a row inside its 16 bytes") << "10:                               AAAA BBBB"
                                               << "1C/2: AAAA BBBB";
    QTest::newRow("a word not read") << "00: BEEF ---- 0001"
                                     << "0/2: BEEF - 1";
    QTest::newRow("wide offset") << "1FFF0: 0001"
                                 << "1FFF0/2: 1";
    QTest::newRow("bytes") << "20: 01 02 03"
                           << "20/1: 1 2 3";
    QTest::newRow("double words") << "20: 12345678 9ABCDEF0"
                                  << "20/4: 12345678 9ABCDEF0";
    QTest::newRow("lower case, a line end from elsewhere") << "0a: beef\r"
                                                           << "A/2: BEEF";
    QTest::newRow("trailing blanks") << "00: 0001   "
                                     << "0/2: 1";
    QTest::newRow("comment") << "# tarnwellctl dump"
                             << "skipped";
    QTest::newRow("blank") << "   "
                           << "skipped";
    QTest::newRow("the column head") << "       0    2    4    6    8    A    C    E"
                                     << "skipped";
    QTest::newRow("no colon") << "0001 0002 zz"
                              << "error: is not OFFSET: WORD...";
    QTest::newRow("offset not hex") << "1g: 0001"
                                    << "error: offset \"1g\" is not hexadecimal";
    QTest::newRow("no word") << "10:"
                             << "error: holds no word";
    QTest::newRow("three digits") << "10: 001"
                                  << "error: word \"001\" is not 2, 4 or 8 digits";
    QTest::newRow("mixed widths") << "10: 0001 01"
                                  << "error: word \"01\" is not 4 digits as the first";
    QTest::newRow("word not hex") << "10: 00G1"
                                  << "error: word \"00G1\" is not hexadecimal";
    QTest::newRow("two blanks apart") << "10: 0001  0002"
                                      << "error: words are one blank apart";
    QTest::newRow("out of its column") << "10:   0001"
                                       << "error: its first word is not in a column";
    QTest::newRow("odd offset") << "11: 0001"
                                << "error: offset 11 is not a multiple of 2";
}

void TestCtlLogic::wordFileLinesAreRead()
{
    QFETCH(QString, line);
    QFETCH(QString, read);
    const ParsedWordLine parsed = parseWordLine(line.toStdString());
    QString got;
    if (!parsed.error.empty()) {
        got = "error: " + QString::fromStdString(parsed.error);
    } else if (!parsed.line) {
        got = "skipped";
    } else {
        QStringList words;
        for (const std::optional<uint32_t> &word : parsed.line->words)
            words << (word ? QString::number(*word, 16).toUpper() : "-");
        got = QString::number(parsed.line->offset, 16).toUpper() + "/"
            + QString::number(parsed.line->width) + ": " + words.join(' ');
    }
    QCOMPARE(got, read);
}

void TestCtlLogic::wordFileLinesComeInOrder()
{
    WordFileOrder order;
    const auto line = [](uint64_t offset, int width, int words) {
        return WordLine {offset, width, std::vector<std::optional<uint32_t>>(words, 0u)};
    };
    QCOMPARE(order.add(line(0x10, 2, 3), 2), std::string());
    QCOMPARE(order.add(line(0x20, 2, 8), 3), std::string());
    QCOMPARE(order.add(line(0x2E, 2, 1), 4),
        std::string("line 4: offset 2E is not past the last word, 2E"));
    QCOMPARE(
        order.add(line(0x40, 1, 1), 5), std::string("line 5: words of 1 bytes after words of 2"));
    QCOMPARE(*order.first(), uint64_t {0x10});
    QCOMPARE(*order.last(), uint64_t {0x2E});
    QCOMPARE(order.words(), uint64_t {11});
}

void TestCtlLogic::dumpFilesRoundTripByteExact_data()
{
    QTest::addColumn<qulonglong>("first");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("width");

    QTest::newRow("a whole window") << 0ull << [] {
        QList<int> words;
        for (int i = 0; i < 128; ++i)
            words << ((i * 0x9E37) & 0xFFFF);
        return words;
    }() << 2;
    QTest::newRow("inside rows, a word not read")
        << 0x1Aull << QList<int> {0, 0xFFFF, -1, 0x1234, 0xABCD, 7} << 2;
    QTest::newRow("wide offsets") << 0x1FFF0ull << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9} << 2;
    QTest::newRow("bytes") << 0x3ull << QList<int> {0xFF, 0, 0x80, -1, 0x7F} << 1;
}

// The lines dump --output writes read back to the same words, and the same
// words dumped again give the same bytes.
void TestCtlLogic::dumpFilesRoundTripByteExact()
{
    QFETCH(qulonglong, first);
    QFETCH(QList<int>, values);
    QFETCH(int, width);
    QStringList file;
    for (const std::string &line :
        wordFileHeader("card 0 at 0000:03:00.0", "2027-01-05T03:00:00.000Z"))
        file << QString::fromStdString(line);
    QStringList rows = dumpLines(first, values, width);
    rows[0][0] = '#';
    file += rows;

    WordFileOrder order;
    QList<int> read;
    uint64_t next = first;
    for (qsizetype i = 0; i < file.size(); ++i) {
        const ParsedWordLine parsed = parseWordLine(file[i].toStdString());
        QVERIFY2(parsed.error.empty(), parsed.error.c_str());
        if (!parsed.line)
            continue;
        QCOMPARE(order.add(*parsed.line, i + 1), std::string());
        QCOMPARE(parsed.line->offset, next);
        QCOMPARE(parsed.line->width, width);
        for (const std::optional<uint32_t> &word : parsed.line->words)
            read << (word ? static_cast<int>(*word) : -1);
        next += parsed.line->words.size() * static_cast<uint64_t>(width);
    }
    QCOMPARE(read, values);
    QCOMPARE(dumpLines(*order.first(), read, *order.width()).join('\n').toUtf8(),
        dumpLines(first, values, width).join('\n').toUtf8());
}

void TestCtlLogic::ignoredOffsetsAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held"); // of 0, 10, 1E, 20, 2E, 30, or "error: ..."

    QTest::newRow("one") << "10"
                         << "10";
    QTest::newRow("a range and one") << "20-2E,0"
                                     << "0 20 2E";
    QTest::newRow("0x") << "0x1e"
                        << "1E";
    QTest::newRow("a range of one") << "30-30"
                                    << "30";
    QTest::newRow("empty part")
        << "10,,20"
        << "error: --ignore \"\" is not a hexadecimal number (0 to FFFFFFFF)";
    QTest::newRow("backwards") << "2E-20"
                               << "error: --ignore \"2E-20\" ends below its start";
    QTest::newRow("not hex")
        << "1x"
        << "error: --ignore \"1x\" is not a hexadecimal number (0 to FFFFFFFF)";
}

void TestCtlLogic::ignoredOffsetsAreRead()
{
    QFETCH(QString, text);
    QFETCH(QString, held);
    std::string error;
    const std::optional<OffsetRanges> ranges = OffsetRanges::parse(text.toStdString(), error);
    if (!ranges) {
        QCOMPARE("error: " + QString::fromStdString(error), held);
        return;
    }
    QStringList got;
    for (uint64_t offset : {0x0, 0x10, 0x1E, 0x20, 0x2E, 0x30})
        if (ranges->holds(offset))
            got << QString::number(offset, 16).toUpper();
    QCOMPARE(got.join(' '), held);
}

void TestCtlLogic::jsonLinesParseWhateverTheText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("parsed");

    QTest::newRow("plain") << QByteArray("no card") << "no card";
    QTest::newRow("quotes and backslashes") << QByteArray("a \"b\" c\\d") << "a \"b\" c\\d";
    QTest::newRow("control characters")
        << QByteArray("line\nnext\ttab\x01") << "line\nnext\ttab\x01";
    QTest::newRow("UTF-8 kept") << QByteArray("读卡失败") << "读卡失败";
    QTest::newRow("broken UTF-8 replaced")
        << QByteArray("bad \xff\xc3 end") << "bad \uFFFD\uFFFD end";
    QTest::newRow("overlong form replaced") << QByteArray("\xc0\xaf") << "\uFFFD\uFFFD";
}

void TestCtlLogic::jsonLinesParseWhateverTheText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, parsed);
    JsonLine line;
    line.number("card", 3).text("reason", text.toStdString()).boolean("ok", false).null("driver");
    line.texts("suspects", {text.toStdString(), "x"});
    const std::string out = line.str();
    QVERIFY(out.find('\n') == std::string::npos);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, out.c_str());
    const QJsonObject object = document.object();
    QCOMPARE(object.value("card").toInt(), 3);
    QCOMPARE(object.value("reason").toString(), parsed);
    QCOMPARE(object.value("ok"), QJsonValue(false));
    QVERIFY(object.value("driver").isNull());
    QCOMPARE(object.value("suspects").toArray().at(0).toString(), parsed);
    QCOMPARE(object.keys(), (QStringList {"card", "driver", "ok", "reason", "suspects"}));
}

QTEST_APPLESS_MAIN(TestCtlLogic)
#include "tst_ctllogic.moc"
