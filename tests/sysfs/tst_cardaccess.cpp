// An open card's BARs: where each word lands in the resource files, what is
// refused, and what Open checks and changes on the device.
#include "card.h"
#include "childrun.h"
#include "fixturetree.h"
#include "resourcefiles.h"
#include "stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAddress = QStringLiteral("0000:03:00.0");
constexpr quint16 kWritten = 0x5AA5;

std::unique_ptr<Card> openCard(const FixtureTree &tree, const QString &address = kAddress)
{
    return Card::open(tree.devicePath(address).toStdString(), resourceFilesMethod());
}

// The file as it must look after kWritten went to position, or unchanged
// for position -1.
QByteArray afterWrite(QByteArray bytes, qint64 position)
{
    if (position >= 0) {
        bytes[position] = static_cast<char>(kWritten & 0xFF);
        bytes[position + 1] = static_cast<char>(kWritten >> 8);
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(FixtureBarKind)

class TestCardAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wordLandsAtItsPlaceInTheFile_data();
    void wordLandsAtItsPlaceInTheFile();
    void regionWithoutBarReadsFfff_data();
    void regionWithoutBarReadsFfff();
    void openFailsAndSaysWhy_data();
    void openFailsAndSaysWhy();
    void barWhoseFileCannotBeOpenedFailsEachAccess_data();
    void barWhoseFileCannotBeOpenedFailsEachAccess();
    void memoryBarInAShortFileFailsEveryAccessAndSaysWhyOnce();
    void barWhoseEndWrapsThePositionIsRefused();
    void failedGivingBackOfTheDecodingIsSaid();
    void closeGivesBackTheDecodingOpenTurnedOn_data();
    void closeGivesBackTheDecodingOpenTurnedOn();
    void closePutsTheDecodingBitsBackAsFound_data();
    void closePutsTheDecodingBitsBackAsFound();
};

void TestCardAccess::initTestCase()
{
    // The file positions in the rows below assume 4 KiB pages.
    QCOMPARE(sysconf(_SC_PAGESIZE), 4096L);
}

void TestCardAccess::wordLandsAtItsPlaceInTheFile_data()
{
    QTest::addColumn<FixtureBarKind>("kind");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("position"); // in resource3, or -1: no access

    const auto memory = FixtureBarKind::Memory;
    const auto io = FixtureBarKind::Io;
    const quint64 aligned = 0xfebf0000;
    const quint64 inPage = 0xfebf1f00; // byte 0 at 0xF00 of its page

    QTest::newRow("memory, page-aligned, offset 0") << memory << aligned << 0x100ull << 0 << 0ll;
    QTest::newRow("memory, page-aligned, FE is the last word")
        << memory << aligned << 0x100ull << 0xFE << 0xFEll;
    QTest::newRow("memory, page-aligned, odd") << memory << aligned << 0x100ull << 0x31 << 0x31ll;
    QTest::newRow("memory, page-aligned, last byte")
        << memory << aligned << 0x100ull << 0xFF << -1ll;
    QTest::newRow("memory, page-aligned, one past the end")
        << memory << aligned << 0x100ull << 0x100 << -1ll;
    QTest::newRow("memory, page-aligned, negative") << memory << aligned << 0x100ull << -2 << -1ll;
    QTest::newRow("memory, page-aligned, largest offset")
        << memory << aligned << 0x100ull << INT32_MAX << -1ll;

    QTest::newRow("memory, inside its page, offset 0")
        << memory << inPage << 0x80ull << 0 << 0xF00ll;
    QTest::newRow("memory, inside its page, FE") << memory << inPage << 0x100ull << 0xFE << 0xFFEll;
    QTest::newRow("memory, inside its page, last word")
        << memory << inPage << 0x80ull << 0x7E << 0xF7Ell;
    QTest::newRow("memory, inside its page, odd") << memory << inPage << 0x80ull << 0x41 << 0xF41ll;
    QTest::newRow("memory, inside its page, last byte")
        << memory << inPage << 0x80ull << 0x7F << -1ll;
    QTest::newRow("memory, inside its page, one past the end")
        << memory << inPage << 0x80ull << 0x80 << -1ll;
    QTest::newRow("memory, inside its page, negative") << memory << inPage << 0x80ull << -1 << -1ll;

    QTest::newRow("memory, two pages, odd word across the page boundary")
        << memory << 0xfeb00000ull << 0x2000ull << 0xFFF << 0xFFFll;
    QTest::newRow("memory, two pages, last word")
        << memory << 0xfeb00000ull << 0x2000ull << 0x1FFE << 0x1FFEll;
    QTest::newRow("memory, two pages, one past the end")
        << memory << 0xfeb00000ull << 0x2000ull << 0x2000 << -1ll;

    // An I/O BAR's file holds its bytes from offset 0, whatever its start.
    QTest::newRow("I/O, offset 0") << io << 0xd080ull << 0x100ull << 0 << 0ll;
    QTest::newRow("I/O, FE is the last word") << io << 0xd080ull << 0x100ull << 0xFE << 0xFEll;
    QTest::newRow("I/O, odd") << io << 0xd080ull << 0x100ull << 0x33 << 0x33ll;
    QTest::newRow("I/O, last byte") << io << 0xd080ull << 0x100ull << 0xFF << -1ll;
    QTest::newRow("I/O, one past the end") << io << 0xd080ull << 0x100ull << 0x100 << -1ll;
    QTest::newRow("I/O, negative") << io << 0xd080ull << 0x100ull << -2 << -1ll;
    QTest::newRow("I/O, small BAR, last word") << io << 0xe0c0ull << 0x40ull << 0x3E << 0x3Ell;
}

void TestCardAccess::wordLandsAtItsPlaceInTheFile()
{
    QFETCH(FixtureBarKind, kind);
    QFETCH(quint64, start);
    QFETCH(quint64, length);
    QFETCH(int, offset);
    QFETCH(qint64, position);

    FixtureTree tree;
    tree.addDevice(kAddress, 0x10b5, 0x9050, {{3, kind, start, length}});
    QVERIFY(tree.isValid());
    const QByteArray before = tree.fileBytes(kAddress, 3);
    const std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);

    const quint16 expected
        = position < 0 ? 0xFFFF : FixtureTree::patternWord(kAddress, 3, position);
    QCOMPARE(card->readWord(3, offset), expected);
    const std::optional<std::string> readError = card->takeError();
    QCOMPARE(readError.has_value(), position < 0);
    if (readError)
        QVERIFY2(readError->starts_with(kAddress.toStdString() + ": the word at offset ")
                && readError->ends_with(
                    " is not inside BAR 3 (" + std::to_string(length) + " bytes)"),
            readError->c_str());
    QVERIFY(!card->takeError());

    card->writeWord(3, offset, kWritten);
    QCOMPARE(tree.fileBytes(kAddress, 3), afterWrite(before, position));
    QCOMPARE(card->takeError(), readError);
    if (position >= 0)
        QCOMPARE(card->readWord(3, offset), kWritten);
}

void TestCardAccess::regionWithoutBarReadsFfff_data()
{
    QTest::addColumn<int>("region");

    QTest::newRow("below 0") << -1;
    QTest::newRow("above 5") << 6;
    QTest::newRow("BAR of length 0") << 3;
    QTest::newRow("BAR not listed") << 5;
}

void TestCardAccess::regionWithoutBarReadsFfff()
{
    QFETCH(int, region);

    FixtureTree tree;
    tree.addDevice(kAddress, 0x10b5, 0x9050,
        {{0, FixtureBarKind::Memory, 0xfebf0000, 0x80},
            {3, FixtureBarKind::Memory, 0xfebe0000, 0}});
    QVERIFY(tree.isValid());
    const QByteArray before = tree.fileBytes(kAddress, 0);
    const std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);

    const std::string reason
        = kAddress.toStdString() + ": the card has no BAR " + std::to_string(region);
    QCOMPARE(card->readWord(region, 0), quint16(0xFFFF));
    QCOMPARE(card->takeError(), reason);
    card->writeWord(region, 0, kWritten);
    QCOMPARE(card->takeError(), reason);
    QCOMPARE(tree.fileBytes(kAddress, 0), before);
    QCOMPARE(card->readWord(0, 0), FixtureTree::patternWord(kAddress, 0, 0));
}

void TestCardAccess::openFailsAndSaysWhy_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");

    // Each file of a list says why, in BAR order.
    QTest::newRow("no BAR file opens: all missing") << "remove"
                                                    << "resource0,resource1,resource3"
                                                    << "cannot open %1: No such file or directory";
    QTest::newRow("no BAR file opens: all folders") << "folder"
                                                    << "resource0,resource1,resource3"
                                                    << "cannot open %1: Is a directory";
    QTest::newRow("resource missing") << "remove"
                                      << "resource"
                                      << "cannot read %1: No such file or directory";
    QTest::newRow("resource not a table") << "garble"
                                          << "resource"
                                          << "cannot read %1: not a PCI resource table";
    QTest::newRow("config missing") << "remove"
                                    << "config"
                                    << "cannot open %1: No such file or directory";
    QTest::newRow("enable missing") << "remove"
                                    << "enable"
                                    << "cannot read %1: No such file or directory";
}

void TestCardAccess::openFailsAndSaysWhy()
{
    QFETCH(QString, damage);
    QFETCH(QString, file);
    QFETCH(QString, line);

    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());
    QByteArray expected;
    for (const QString &name : file.split(QLatin1Char(','))) {
        const QString path = tree.devicePath(kAddress) + QLatin1Char('/') + name;
        if (damage == "remove" || damage == "folder")
            QVERIFY(QFile::remove(path));
        if (damage == "folder")
            QVERIFY(QDir().mkdir(path));
        if (damage == "garble") {
            QFile garbled(path);
            QVERIFY(garbled.open(QIODevice::WriteOnly | QIODevice::Truncate));
            garbled.write("0x00000000febf0000 0x00000000febf007f\n");
        }
        expected += ("libvorda: " + kAddress + ": " + line.arg(path) + "\n").toLatin1();
    }

    StderrCapture capture;
    QVERIFY(!openCard(tree));
    QCOMPARE(capture.text(), expected);
    if (file != "enable")
        QCOMPARE(tree.enableState(kAddress), QByteArray("0\n"));
}

void TestCardAccess::barWhoseFileCannotBeOpenedFailsEachAccess_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");

    QTest::newRow("resource3 missing") << "remove"
                                       << "No such file or directory";
    QTest::newRow("resource3 is a folder") << "folder"
                                           << "Is a directory";
    QTest::newRow("resource3 is a FIFO") << "fifo"
                                         << "not a regular file";
}

// The card opens on the BARs it can, silently; only an access to the BAR
// it could not open fails, with the reason the open gave.
void TestCardAccess::barWhoseFileCannotBeOpenedFailsEachAccess()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);

    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());
    const QString path = tree.resourcePath(kAddress, 3);
    QVERIFY(QFile::remove(path));
    if (damage == "folder")
        QVERIFY(QDir().mkdir(path));
    if (damage == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);

    StderrCapture capture;
    const std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);
    QCOMPARE(capture.text(), QByteArray());
    QCOMPARE(tree.enableState(kAddress), QByteArray("1\n"));

    const std::string failed
        = kAddress.toStdString() + ": %1 BAR 3 failed: " + reason.toStdString();
    QCOMPARE(card->readWord(3, 0), quint16(0xFFFF));
    QCOMPARE(card->takeError(), QString::fromStdString(failed).arg("reading").toStdString());
    card->writeWord(3, 0, kWritten);
    QCOMPARE(card->takeError(), QString::fromStdString(failed).arg("writing").toStdString());
    QCOMPARE(card->readWord(0, 0), FixtureTree::patternWord(kAddress, 0, 0));
    QCOMPARE(card->takeError(), std::nullopt);
    QCOMPARE(capture.text(), QByteArray());
}

void TestCardAccess::memoryBarInAShortFileFailsEveryAccessAndSaysWhyOnce()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());
    const QString path = tree.resourcePath(kAddress, 3);
    QVERIFY(QFile::resize(path, 0x180));
    const QByteArray before = tree.fileBytes(kAddress, 3);
    const std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);

    StderrCapture capture;
    const std::string reason
        = kAddress.toStdString() + ": %1 BAR 3 failed: the file is shorter than the BAR";
    QCOMPARE(card->readWord(3, 0), quint16(0xFFFF));
    QCOMPARE(card->takeError(), QString::fromStdString(reason).arg("reading").toStdString());
    card->writeWord(3, 0, kWritten);
    QCOMPARE(card->takeError(), QString::fromStdString(reason).arg("writing").toStdString());
    QCOMPARE(card->readWord(3, 2), quint16(0xFFFF));
    QCOMPARE(capture.text(),
        ("libvorda: " + kAddress + ": cannot reach " + path
            + ": the file holds 384 bytes, the BAR needs 512\n")
            .toLatin1());
    QCOMPARE(tree.fileBytes(kAddress, 3), before);
    QCOMPARE(card->readWord(0, 0), FixtureTree::patternWord(kAddress, 0, 0));
}

// A `resource` line ending at 2^64 - 1 gives a length whose sum with the BAR's
// position in its file wraps: the file must still be found short, and a write
// far out must not grow it.
void TestCardAccess::barWhoseEndWrapsThePositionIsRefused()
{
    FixtureTree tree;
    tree.addDevice(kAddress, 0x10b5, 0x9050, {{3, FixtureBarKind::Memory, 0x10, 0x100}});
    QVERIFY(tree.isValid());
    QFile resource(tree.devicePath(kAddress) + QStringLiteral("/resource"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = resource.readAll().split('\n');
    resource.close();
    const QList<QByteArray> fields = lines[3].split(' ');
    QCOMPARE(fields.size(), 3);
    lines[3] = fields[0] + " 0xffffffffffffffff " + fields[2];
    QVERIFY(resource.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(resource.write(lines.join('\n')) > 0);
    resource.close();
    const QByteArray before = tree.fileBytes(kAddress, 3);
    const std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);

    StderrCapture capture;
    card->writeWord(3, 0x10000, kWritten);
    QCOMPARE(card->takeError(),
        kAddress.toStdString() + ": writing BAR 3 failed: the file is shorter than the BAR");
    QCOMPARE(QFileInfo(tree.resourcePath(kAddress, 3)).size(), before.size());
    QCOMPARE(tree.fileBytes(kAddress, 3), before);
    QCOMPARE(capture.text(),
        ("libvorda: " + kAddress + ": cannot reach " + tree.resourcePath(kAddress, 3)
            + ": the file holds " + QString::number(before.size())
            + " bytes, the BAR needs more than 18446744073709551615\n")
            .toLatin1());
}

// The 0 written to `enable` at the close fails (here: no file may grow in the
// child, so every write to a file fails): the close says so.
void TestCardAccess::failedGivingBackOfTheDecodingIsSaid()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress, FixtureBarKind::Io);
    QVERIFY(tree.isValid());
    const ChildRun run = runInChild(
        [&] {
            std::unique_ptr<Card> card = openCard(tree);
            if (!card || tree.enableState(kAddress) != "1\n")
                return 1;
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none {0, 0};
            if (setrlimit(RLIMIT_FSIZE, &none) != 0)
                return 2;
            card.reset();
            return 0;
        },
        std::nullopt, std::chrono::seconds(10));
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLocal8Bit(run.stderrText),
        "libvorda: " + kAddress + ": cannot write 0 to " + tree.devicePath(kAddress)
            + "/enable: File too large; the card's decoding stays on\n");
}

void TestCardAccess::closeGivesBackTheDecodingOpenTurnedOn_data()
{
    QTest::addColumn<bool>("withMemoryBar"); // a memory BAR 0 besides the I/O BAR 3
    QTest::addColumn<QByteArray>("found");
    // The command register in `config`, or -1: `config` ends before it.
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("whileOpen");

    const auto row = [](const char *name, bool withMemoryBar, const QByteArray &found, int command,
                         const QByteArray &whileOpen) {
        QTest::newRow(name) << withMemoryBar << found << command << whileOpen;
    };
    row("off: turned on, then off again", false, "0\n", -1, "1\n");
    row("on: left alone", false, "1\n", -1, "1\n");
    row("on for a driver too: left alone", false, "2\n", -1, "2\n");
    // As the firmware leaves a device that no driver claimed: count 0, decoding on.
    row("count 0, I/O decoding on: left alone", false, "0\n", 0x0103, "0\n");
    row("count 0, only memory decoding on: turned on", false, "0\n", 0x0002, "1\n");
    row("count 0, decoding off: turned on", false, "0\n", 0x0000, "1\n");
    // All the decoding the BARs need, not any of it.
    row("count 0, memory and I/O BAR, only I/O decoding on: turned on", true, "0\n", 0x0001, "1\n");
    row("count 0, memory and I/O BAR, both on: left alone", true, "0\n", 0x0003, "0\n");
}

void TestCardAccess::closeGivesBackTheDecodingOpenTurnedOn()
{
    QFETCH(bool, withMemoryBar);
    QFETCH(QByteArray, found);
    QFETCH(int, command);
    QFETCH(QByteArray, whileOpen);

    FixtureTree tree;
    QList<FixtureBar> bars {{3, FixtureBarKind::Io, 0xd000, 0x100}};
    if (withMemoryBar)
        bars.append({0, FixtureBarKind::Memory, 0xfebf0000, 0x80});
    tree.addDevice(kAddress, 0x10b5, 0x9050, bars, found);
    QVERIFY(tree.isValid());
    {
        QByteArray config(command < 0 ? 4 : 64, '\0');
        if (command >= 0) {
            config[4] = static_cast<char>(command & 0xFF);
            config[5] = static_cast<char>(command >> 8);
        }
        QFile file(tree.devicePath(kAddress) + QStringLiteral("/config"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(config), config.size());
    }

    std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);
    QCOMPARE(tree.enableState(kAddress), whileOpen);
    card.reset();
    QCOMPARE(tree.enableState(kAddress), found);
}

void TestCardAccess::closePutsTheDecodingBitsBackAsFound_data()
{
    QTest::addColumn<QByteArray>("enable");
    QTest::addColumn<quint16>("found");
    // What the test writes while the card is open, as the kernel does at the
    // 1 written to `enable`: the BARs' decoding on, bus mastering and SERR# too.
    QTest::addColumn<quint16>("whileOpen");
    QTest::addColumn<quint16>("afterClose");

    QTest::newRow("decoding off: both bits back off, the others as the kernel left them")
        << QByteArray("0\n") << quint16(0x0000) << quint16(0x0107) << quint16(0x0104);
    QTest::newRow("memory on, I/O turned on: I/O back off, memory stays on")
        << QByteArray("0\n") << quint16(0x0002) << quint16(0x0107) << quint16(0x0106);
    QTest::newRow("I/O decoding on already: not touched")
        << QByteArray("0\n") << quint16(0x0001) << quint16(0x0107) << quint16(0x0107);
    QTest::newRow("enabled for a driver: not touched")
        << QByteArray("1\n") << quint16(0x0000) << quint16(0x0107) << quint16(0x0107);
}

// Writing 0 to `enable` leaves the decoding bits on in the kernel; the close
// puts back the bits it found where it turned decoding on, and only those.
void TestCardAccess::closePutsTheDecodingBitsBackAsFound()
{
    QFETCH(QByteArray, enable);
    QFETCH(quint16, found);
    QFETCH(quint16, whileOpen);
    QFETCH(quint16, afterClose);

    FixtureTree tree;
    tree.addDevice(kAddress, 0x10b5, 0x9050, {{3, FixtureBarKind::Io, 0xd000, 0x100}}, enable);
    tree.setCommand(kAddress, found);
    QVERIFY(tree.isValid());

    std::unique_ptr<Card> card = openCard(tree);
    QVERIFY(card);
    tree.setCommand(kAddress, whileOpen);
    QVERIFY(tree.isValid());
    card.reset();
    QCOMPARE(tree.enableState(kAddress), enable);
    QCOMPARE(tree.command(kAddress), afterClose);
}

QTEST_APPLESS_MAIN(TestCardAccess)
#include "tst_cardaccess.moc"
