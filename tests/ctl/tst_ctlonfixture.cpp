// The built tarnwellctl on the real card library over a fixture tree: what
// dump shows is the resource file's bytes, and write changes exactly the
// bytes of its words, in the card asked about alone.
#include "ctlrun.h"
#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

class TestCtlOnFixture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void dumpShowsTheFilesBytes_data();
    void dumpShowsTheFilesBytes();
    void writeChangesExactlyItsBytes_data();
    void writeChangesExactlyItsBytes();
    void testLeavesTheFileAsItWas();
    void watchTellsEachChangeOfTheWord();
    void listTellsTheCardsApart();
    void dumpFileRoundTripsByteExact();
    void cardsAreNamedByAddressOrSlot_data();
    void cardsAreNamedByAddressOrSlot();
    void anOddSlotNameIsShownEscapedOnceAndNamesItsCard();
    void aTestThatDidNotEndIsPutBackFromItsJournal_data();
    void aTestThatDidNotEndIsPutBackFromItsJournal();
    void restoreRefusesAnotherCardAtTheAddress();
    void theBridgesRegistersAreNotTested_data();
    void theBridgesRegistersAreNotTested();
    void aSecondCommandIsRefusedTheCard();

private:
    void placeInSlots();
    QMap<QString, QString> environment() const
    {
        return {{"LD_LIBRARY_PATH", REAL_LIBRARY_DIR}, {"VORDA_SYSFS_ROOT", m_tree->deviceFolder()},
            {"XDG_STATE_HOME", m_state->path()}};
    }
    // A card whose region 3 is 64 KiB of memory, so that a test of it lasts
    // long enough to be stopped half-way.
    void addLargeCard();
    // The journal a test of card 2 leaves in the user's state folder.
    QString largeCardJournal() const
    {
        return m_state->path() + "/tarnwell/journal-" + QString(m_large).replace(':', '_')
            + "-region3";
    }

    std::unique_ptr<FixtureTree> m_tree;
    std::unique_ptr<QTemporaryDir> m_state;
    const QStringList m_cards {"0000:02:00.0", "0000:03:00.0"};
    const QString m_large {"0000:04:00.0"};
};

void TestCtlOnFixture::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    m_tree = std::make_unique<FixtureTree>();
    m_tree->addPlxCard(m_cards[0], FixtureBarKind::Memory);
    m_tree->addPlxCard(m_cards[1], FixtureBarKind::Io);
    QVERIFY(m_tree->isValid());
}

void TestCtlOnFixture::dumpShowsTheFilesBytes_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("memory BAR, whole") << 0 << QStringList {} << 0 << 0xFE;
    QTest::newRow("I/O BAR, whole") << 1 << QStringList {} << 0 << 0xFE;
    QTest::newRow("memory BAR, inside rows") << 0 << QStringList {"1C", "32"} << 0x1C << 0x32;
}

void TestCtlOnFixture::dumpShowsTheFilesBytes()
{
    QFETCH(int, card);
    QFETCH(QStringList, range);
    QFETCH(int, first);
    QFETCH(int, last);
    const QString &address = m_cards[card];
    const QStringList cardAndRange = QStringList {QString::number(card)} + range;

    const CtlRun json = runCtl(QStringList {"dump", "--json"} + cardAndRange, environment());
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> words = json.jsonLines();
    QCOMPARE(words.size(), (last - first) / 2 + 1);
    int offset = first;
    for (const QJsonObject &word : words) {
        QCOMPARE(word.value("offset").toInt(), offset);
        QCOMPARE(word.value("value").toInt(),
            int(FixtureTree::patternWord(address, 3, m_tree->filePosition(address, 3, offset))));
        offset += 2;
    }

    // The table for people shows the same words.
    const CtlRun table = runCtl(QStringList {"dump"} + cardAndRange, environment());
    QCOMPARE(table.status, 0);
    const QStringList rows = table.outLines().mid(1);
    for (int at = first; at <= last; at += 2) {
        const QString &row = rows.at((at - (first & ~0xF)) / 16);
        const QString cell = row.mid(4 + (at % 16) / 2 * 5, 4);
        const uint16_t word
            = FixtureTree::patternWord(address, 3, m_tree->filePosition(address, 3, at));
        QCOMPARE(cell, QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper());
    }
}

void TestCtlOnFixture::writeChangesExactlyItsBytes_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("memory BAR, one word") << 0 << 0x10 << QList<int> {0xBEEF};
    QTest::newRow("memory BAR, odd offset, words") << 0 << 0x1B << QList<int> {0x1234, 0x5678, 0};
    QTest::newRow("I/O BAR, the last word") << 1 << 0xFE << QList<int> {0xA55A};
}

void TestCtlOnFixture::writeChangesExactlyItsBytes()
{
    QFETCH(int, card);
    QFETCH(int, offset);
    QFETCH(QList<int>, values);
    QByteArray expected[2] = {m_tree->fileBytes(m_cards[0], 3), m_tree->fileBytes(m_cards[1], 3)};
    QStringList arguments {"write", "--verify", QString::number(card), QString::number(offset, 16)};
    qint64 at = m_tree->filePosition(m_cards[card], 3, offset);
    for (int value : values) {
        arguments << QString::number(value, 16);
        expected[card][at] = char(value & 0xFF);
        expected[card][at + 1] = char(value >> 8);
        at += 2;
    }
    const CtlRun run = runCtl(arguments, environment());
    QCOMPARE(run.status, 0);
    QCOMPARE(m_tree->fileBytes(m_cards[0], 3), expected[0]);
    QCOMPARE(m_tree->fileBytes(m_cards[1], 3), expected[1]);
}

void TestCtlOnFixture::testLeavesTheFileAsItWas()
{
    const QByteArray before = m_tree->fileBytes(m_cards[0], 3);
    const CtlRun run = runCtl({"test", "--yes", "0"}, environment());
    QCOMPARE(run.status, 0);
    QCOMPARE(
        run.outLines().last(), QStringLiteral("PASS: no fault in 128 words; contents put back"));
    QCOMPARE(m_tree->fileBytes(m_cards[0], 3), before);
}

// What the kernel shows of each device beside the fixture's files: card 0 in slot 3 and bound to
// a driver, with its own subsystem IDs; card 1 in no slot, with none of those files.
// watch tells the first word it reads and then each change: the file's word changed twice while
// it watches gives the three words, in order, and an end once it has told them.
void TestCtlOnFixture::watchTellsEachChangeOfTheWord()
{
    const QString &address = m_cards[0];
    const qint64 position = m_tree->filePosition(address, 3, 0x10);
    QProcess watch;
    startCtl(
        watch, {"watch", "--json", "0", "10", "--interval", "10", "--count", "3"}, environment());
    const auto nextValue = [&watch]() -> int {
        while (!watch.canReadLine())
            if (!watch.waitForReadyRead(30000))
                return -1;
        const QJsonDocument line = QJsonDocument::fromJson(watch.readLine());
        return line.object().value("offset").toInt() == 0x10
            ? line.object().value("value").toInt(-1)
            : -1;
    };
    QCOMPARE(nextValue(), int(FixtureTree::patternWord(address, 3, position)));
    QFile file(m_tree->resourcePath(address, 3));
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (const quint16 word : {quint16(0x1234), quint16(0xBEEF)}) {
        const char bytes[2] = {char(word & 0xFF), char(word >> 8)};
        QVERIFY(file.seek(position));
        QCOMPARE(file.write(bytes, 2), qint64(2));
        QVERIFY(file.flush());
        QCOMPARE(nextValue(), int(word));
    }
    QVERIFY(watch.waitForFinished(30000));
    QCOMPARE(watch.exitCode(), 0);
}

void TestCtlOnFixture::placeInSlots()
{
    auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    };
    const QString card0 = m_tree->devicePath(m_cards[0]);
    write(card0 + "/subsystem_vendor", "0x10b5\n");
    write(card0 + "/subsystem_device", "0x2905\n");
    write(card0 + "/revision", "0x02\n");
    QVERIFY(QDir().mkpath(m_tree->rootFolder() + "/bus/pci/slots/3"));
    QVERIFY(QDir().mkpath(m_tree->rootFolder() + "/bus/pci/slots/7"));
    write(m_tree->rootFolder() + "/bus/pci/slots/7/address", "0000:05:00\n");
    write(m_tree->rootFolder() + "/bus/pci/slots/3/address", "0000:02:00\n");
    m_tree->bindDriver(m_cards[0], "uio_pci_generic");
    QVERIFY(m_tree->isValid());
}

void TestCtlOnFixture::listTellsTheCardsApart()
{
    placeInSlots();
    const CtlRun plain = runCtl({"list"}, environment());
    QCOMPARE(plain.status, 0);
    QCOMPARE(plain.outLines(),
        (QStringList {"0000:02:00.0  card 0: slot 3, subsystem 10b5:2905, revision 02, resource "
                      "files, region 3 memory 256 bytes, decoding off, driver uio_pci_generic",
            "0000:03:00.0  card 1: resource files, region 3 io 256 bytes, decoding off, no driver",
            "library: " REAL_LIBRARY_DIR "/libvorda.so"}));
    const CtlRun narrowed = runCtl({"list", "-s", "3:"}, environment());
    QCOMPARE(narrowed.status, 0);
    QCOMPARE(narrowed.outLines().size(), 2);
    QVERIFY(narrowed.outLines().first().startsWith("0000:03:00.0  card 1: "));

    const CtlRun json = runCtl({"--json", "--region", "1", "list"}, environment());
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> cards = json.jsonLines();
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards[0].value("address").toString(), m_cards[0]);
    QCOMPARE(cards[0].value("slot").toString(), QStringLiteral("3"));
    QCOMPARE(cards[0].value("subsystem").toString(), QStringLiteral("10b5:2905"));
    QCOMPARE(cards[0].value("driver").toString(), QStringLiteral("uio_pci_generic"));
    QCOMPARE(cards[1].value("address").toString(), m_cards[1]);
    QVERIFY(cards[1].value("slot").isNull());
    QCOMPARE(cards[1].value("driver").toString(), QString());
    for (const QJsonObject &card : cards) {
        QCOMPARE(card.value("method").toString(), QStringLiteral("resource files"));
        QCOMPARE(card.value("kind").toString(), QStringLiteral("io"));
        QCOMPARE(card.value("size").toInt(), 0x80);
        QCOMPARE(card.value("decoding"), QJsonValue(false));
    }
}

// A dump of card 0 into a file, loaded into card 1 and dumped again: card 1's
// window holds card 0's bytes, the second file is the first but for the lines
// that name the card and the time, and compare finds the one word changed
// since.
void TestCtlOnFixture::dumpFileRoundTripsByteExact()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath("card0.dump");
    const QString second = folder.filePath("card1.dump");
    QCOMPARE(runCtl({"dump", "--output", first, "0"}, environment()).status, 0);
    const CtlRun loaded = runCtl({"write", "--verify", "--from", first, "1"}, environment());
    QCOMPARE(loaded.status, 0);
    QCOMPARE(m_tree->fileBytes(m_cards[1], 3).mid(m_tree->filePosition(m_cards[1], 3, 0), 256),
        m_tree->fileBytes(m_cards[0], 3).mid(m_tree->filePosition(m_cards[0], 3, 0), 256));
    QCOMPARE(runCtl({"dump", "--output", second, "1"}, environment()).status, 0);
    auto data = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n').mid(2)
                                              : QList<QByteArray> {};
    };
    QCOMPARE(data(second), data(first));
    QVERIFY(data(first).size() > 16);

    const CtlRun same = runCtl({"compare", "1", first}, environment());
    QCOMPARE(same.status, 0);
    QCOMPARE(same.outLines(), QStringList {"SAME: 128 words compared with " + first});
    QCOMPARE(runCtl({"write", "1", "1A", "0"}, environment()).status, 0);
    const CtlRun differs = runCtl({"compare", "1", first}, environment());
    QCOMPARE(differs.status, 1);
    const uint16_t was
        = FixtureTree::patternWord(m_cards[0], 3, m_tree->filePosition(m_cards[0], 3, 0x1A));
    QCOMPARE(differs.outLines(),
        (QStringList {QStringLiteral("offset 1A: card 0000, file %1, bits %1")
                          .arg(QStringLiteral("%1").arg(was, 4, 16, QLatin1Char('0')).toUpper()),
            "DIFFER: 1 of 128 words compared with " + first}));
    const CtlRun ignored = runCtl({"compare", "--ignore", "18-1B", "1", first}, environment());
    QCOMPARE(ignored.status, 0);
    QCOMPARE(ignored.outLines(),
        QStringList {"SAME: 126 words compared with " + first + ", 2 left out"});
}

void TestCtlOnFixture::cardsAreNamedByAddressOrSlot_data()
{
    QTest::addColumn<QStringList>("naming");
    QTest::addColumn<int>("card"); // the card read; -1: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("full address") << QStringList {"-s", "0000:03:00.0"} << 1 << 0 << "";
    QTest::newRow("bus, device, function") << QStringList {"-s", "2:0.0"} << 0 << 0 << "";
    QTest::newRow("bus and device") << QStringList {"--address=03:00"} << 1 << 0 << "";
    QTest::newRow("slot name") << QStringList {"--slot", "3"} << 0 << 0 << "";
    QTest::newRow("number") << QStringList {"1"} << 1 << 0 << "";
    QTest::newRow("an address with no card")
        << QStringList {"-s", "4:0.0"} << -1 << 1
        << "tarnwellctl: -s \"4:0.0\": no such card among the 2 cards 10B5:9050 counted "
           "(0000:02:00.0, 0000:03:00.0)\n";
    QTest::newRow("an address of two cards")
        << QStringList {"-s", "0.0"} << -1 << 2
        << "tarnwellctl: -s \"0.0\" names 2 cards (0000:02:00.0, 0000:03:00.0): name one, or "
           "give --all where it applies\n";
    QTest::newRow("a slot with no card")
        << QStringList {"--slot", "7"} << -1 << 1
        << "tarnwellctl: --slot \"7\": no such card among the 2 cards "
           "10B5:9050 counted (0000:02:00.0, 0000:03:00.0)\n";
}

// The card named by address or by slot is the one read: the word read is the
// pattern of that card's file, and the line names its address.
void TestCtlOnFixture::cardsAreNamedByAddressOrSlot()
{
    QFETCH(QStringList, naming);
    QFETCH(int, card);
    QFETCH(int, status);
    QFETCH(QString, message);
    placeInSlots();
    const QStringList arguments = QStringList {"--json", "read"} + naming + QStringList {"10"};
    const CtlRun run = runCtl(arguments, environment());
    QCOMPARE(run.status, status);
    if (card < 0) {
        QVERIFY(run.out.isEmpty());
        QVERIFY2(QString::fromUtf8(run.err).startsWith(message), run.err.constData());
        return;
    }
    const QList<QJsonObject> words = run.jsonLines();
    QCOMPARE(words.size(), 1);
    const QString &address = m_cards[card];
    QCOMPARE(words[0].value("address").toString(), address);
    QCOMPARE(words[0].value("value").toInt(),
        int(FixtureTree::patternWord(address, 3, m_tree->filePosition(address, 3, 0x10))));
}

// The library escapes the name in its description and the parser gives it back whole: the list
// shows it escaped once, --json carries it as it is, and --slot takes the real name.
void TestCtlOnFixture::anOddSlotNameIsShownEscapedOnceAndNamesItsCard()
{
    placeInSlots();
    const QString name = QStringLiteral("7\tx\nregion3=io 1\\n");
    const QString slot = m_tree->rootFolder() + "/bus/pci/slots/" + name;
    QFile address(slot + "/address");
    QVERIFY(QDir().mkpath(slot) && address.open(QIODevice::WriteOnly));
    QVERIFY(address.write("0000:03:00\n") > 0);
    address.close();

    const CtlRun plain = runCtl({"list", "-s", "3:"}, environment());
    QCOMPARE(plain.status, 0);
    QCOMPARE(plain.outLines().first(),
        QStringLiteral("0000:03:00.0  card 1: slot 7\\tx\\nregion3=io 1\\\\n, resource files, "
                       "region 3 io 256 bytes, decoding off, no driver"));
    const CtlRun json = runCtl({"--json", "list", "-s", "3:"}, environment());
    QCOMPARE(json.status, 0);
    QCOMPARE(json.jsonLines().first().value("slot").toString(), name);
    QCOMPARE(json.jsonLines().first().value("size").toInt(), 256);
    const CtlRun read = runCtl({"--json", "read", "--slot", name, "10"}, environment());
    QCOMPARE(read.status, 0);
    QCOMPARE(read.jsonLines().first().value("address").toString(), m_cards[1]);
}

void TestCtlOnFixture::addLargeCard()
{
    m_tree->addDevice(m_large, 0x10b5, 0x9050,
        {{0, FixtureBarKind::Memory, 0xfe000000, 0x80}, {1, FixtureBarKind::Io, 0xc800, 0x80},
            {3, FixtureBarKind::Memory, 0xfd000000, 0x10000}});
    QVERIFY(m_tree->isValid());
}

namespace {

void resizeFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(size));
}

} // namespace

void TestCtlOnFixture::aTestThatDidNotEndIsPutBackFromItsJournal_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("journalLeft");
    QTest::newRow("SIGKILL") << "kill" << true;
    QTest::newRow("SIGQUIT: the test puts it back itself") << "quit" << false;
    QTest::newRow("the card removed, then back") << "remove" << true;
}

// The test is stopped once its first write has reached the file; what was
// there before must come back, by the test itself or by restore.
void TestCtlOnFixture::aTestThatDidNotEndIsPutBackFromItsJournal()
{
    QFETCH(QString, ending);
    QFETCH(bool, journalLeft);
    addLargeCard();
    const QString resource = m_tree->resourcePath(m_large, 3);
    const QByteArray before = m_tree->fileBytes(m_large, 3);

    QProcess test;
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> env = environment();
    for (auto entry = env.begin(); entry != env.end(); ++entry)
        system.insert(entry.key(), entry.value());
    test.setProcessEnvironment(system);
    test.start(TARNWELLCTL, {"test", "--yes", "2"});
    QVERIFY(test.waitForStarted());
    while (m_tree->fileBytes(m_large, 3) == before)
        QVERIFY2(test.state() == QProcess::Running, "the test ended before its first write");
    QVERIFY(QFile::exists(largeCardJournal()));

    if (ending == "kill") {
        ::kill(static_cast<pid_t>(test.processId()), SIGKILL);
    } else if (ending == "quit") {
        ::kill(static_cast<pid_t>(test.processId()), SIGQUIT);
    } else {
        resizeFile(resource, 0);
    }
    QVERIFY(test.waitForFinished(60000));
    if (ending == "quit") {
        QCOMPARE(test.exitCode(), 1);
        QVERIFY(test.readAllStandardOutput().contains("INTERRUPTED: contents put back"));
    }
    if (ending == "remove") {
        QCOMPARE(test.exitCode(), 1);
        QVERIFY(test.readAllStandardError().contains(
            ("tarnwellctl restore " + largeCardJournal()).toUtf8()));
        resizeFile(resource, before.size());
    }
    QCOMPARE(QFile::exists(largeCardJournal()), journalLeft);
    if (!journalLeft) {
        QCOMPARE(m_tree->fileBytes(m_large, 3), before);
        return;
    }
    QVERIFY(m_tree->fileBytes(m_large, 3) != before);

    // The next test of the card says so and writes nothing.
    const QByteArray changed = m_tree->fileBytes(m_large, 3);
    const CtlRun refused = runCtl({"test", "--yes", "2"}, environment());
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err.contains("did not end"));
    QCOMPARE(m_tree->fileBytes(m_large, 3), changed);

    const CtlRun restore = runCtl({"--json", "restore", largeCardJournal()}, environment());
    QCOMPARE(restore.status, 0);
    const QList<QJsonObject> lines = restore.jsonLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value("result").toString(), QStringLiteral("restored"));
    QCOMPARE(lines[0].value("words").toInt(), 0x8000);
    QCOMPARE(lines[0].value("address").toString(), m_large);
    QCOMPARE(m_tree->fileBytes(m_large, 3), before);
    QVERIFY(!QFile::exists(largeCardJournal()));
}

// A journal names the card by its address and what sets it apart; another
// board in that slot keeps its contents and the journal stays.
void TestCtlOnFixture::restoreRefusesAnotherCardAtTheAddress()
{
    const QString journal = m_state->path() + "/card0";
    {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString text = "tarnwell memory test journal\ncard " + m_cards[0]
            + "\nidentity 10b5:9050 subsystem 10b5:2905\nregion 3\nfirst 10\nwords 2\nBEEF "
              "CAFE\nend\n";
        QVERIFY(file.write(text.toLatin1()) > 0);
    }
    const QByteArray before = m_tree->fileBytes(m_cards[0], 3);
    const CtlRun other = runCtl({"restore", journal}, environment());
    QCOMPARE(other.status, 1);
    QVERIFY2(other.err.contains("is 10b5:9050, not the 10b5:9050 subsystem 10b5:2905"), other.err);
    QCOMPARE(m_tree->fileBytes(m_cards[0], 3), before);
    QVERIFY(QFile::exists(journal));

    QFile subsystemVendor(m_tree->devicePath(m_cards[0]) + "/subsystem_vendor");
    QVERIFY(subsystemVendor.open(QIODevice::WriteOnly));
    subsystemVendor.write("0x10b5\n");
    subsystemVendor.close();
    QFile subsystemDevice(m_tree->devicePath(m_cards[0]) + "/subsystem_device");
    QVERIFY(subsystemDevice.open(QIODevice::WriteOnly));
    subsystemDevice.write("0x2905\n");
    subsystemDevice.close();
    const CtlRun same = runCtl({"restore", journal}, environment());
    QCOMPARE(same.status, 0);
    const qint64 at = m_tree->filePosition(m_cards[0], 3, 0x10);
    QCOMPARE(m_tree->fileBytes(m_cards[0], 3).mid(at, 4), QByteArray("\xEF\xBE\xFE\xCA", 4));
    QVERIFY(!QFile::exists(journal));
}

void TestCtlOnFixture::theBridgesRegistersAreNotTested_data()
{
    QTest::addColumn<int>("region");
    QTest::newRow("region 0, memory") << 0;
    QTest::newRow("region 1, I/O") << 1;
}

void TestCtlOnFixture::theBridgesRegistersAreNotTested()
{
    QFETCH(int, region);
    const QByteArray before = m_tree->fileBytes(m_cards[0], region);
    const CtlRun run
        = runCtl({"test", "--yes", "--region", QString::number(region), "0"}, environment());
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains("bridge's own registers"));
    QCOMPARE(m_tree->fileBytes(m_cards[0], region), before);
}

// A test beside another program writing the card would find faults that are
// not there and undo its writes: the second is refused, told who holds it.
void TestCtlOnFixture::aSecondCommandIsRefusedTheCard()
{
    QProcess watch;
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> env = environment();
    for (auto entry = env.begin(); entry != env.end(); ++entry)
        system.insert(entry.key(), entry.value());
    watch.setProcessEnvironment(system);
    watch.start(TARNWELLCTL, {"watch", "--interval", "3600000", "0", "10"});
    QVERIFY(watch.waitForReadyRead(60000));

    const QByteArray before = m_tree->fileBytes(m_cards[0], 3);
    const CtlRun test = runCtl({"test", "--yes", "0"}, environment());
    QCOMPARE(test.status, 1);
    QVERIFY2(test.err.contains(QStringLiteral("%1: in use by process %2 (tarnwellctl), which holds "
                                              "the lock on %3/config")
                                   .arg(m_cards[0])
                                   .arg(watch.processId())
                                   .arg(m_tree->devicePath(m_cards[0]))
                                   .toUtf8()),
        test.err.constData());
    QCOMPARE(m_tree->fileBytes(m_cards[0], 3), before);
    // The other card is free.
    QCOMPARE(runCtl({"read", "1", "0"}, environment()).status, 0);

    watch.terminate();
    QVERIFY(watch.waitForFinished(60000));
    QCOMPARE(runCtl({"test", "--yes", "0"}, environment()).status, 0);
}

QTEST_GUILESS_MAIN(TestCtlOnFixture)
#include "tst_ctlonfixture.moc"
