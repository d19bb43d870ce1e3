// The built tarnwellctl on the simulated card library: each command's
// output, exit status and reasons; the --json lines through a JSON parser;
// the memory test on planted faults, and the contents it puts back, also
// when interrupted half-way.
#include "chip.h"
#include "ctlrun.h"
#include "vordalibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <QTest>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

using Environment = QMap<QString, QString>;

class TestCtlOnSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandsSayAndExitAsTold_data();
    void commandsSayAndExitAsTold();
    void batchTestsEveryCardInTurn_data();
    void batchTestsEveryCardInTurn();
    void batchInJsonIsOneObjectALine();
    void widthsMasksAndDryRun_data();
    void widthsMasksAndDryRun();
    void aScriptRunsItsLinesInOneProcess();
    void watchCountsSamples();
    void aSignalEndsWatchsWaitAtOnce();
    void aWriteToAClosedPipeWritesEveryWordAndSaysSo();
    void mannersAreRows_data();
    void mannersAreRows();
    void jsonLinesCarryTheFields_data();
    void jsonLinesCarryTheFields();
    void dumpMarksEveryWordOfAFailingCardAndTellsWhyOnce();
    void testPutsTheContentsBack_data();
    void testPutsTheContentsBack();
    void onATerminalTheTestAsksAndShowsItsProgress_data();
    void onATerminalTheTestAsksAndShowsItsProgress();
    void inAPipeTheTestShowsNoProgress();
    void benchScriptRunsUnattended_data();
    void benchScriptRunsUnattended();
    void testInterruptedHalfWayPutsTheContentsBack_data();
    void testInterruptedHalfWayPutsTheContentsBack();

private:
    // Root loads a library only from folders root alone can change: below
    // /run, not the temporary folder every user may write.
    QTemporaryDir m_folder {(geteuid() == 0 ? QStringLiteral("/run") : QDir::tempPath())
        + QStringLiteral("/tst_ctlonsim-XXXXXX")};
    QString m_brokenLibraryFolder;
    QString m_fiveFunctionsFolder;
};

namespace {

// The simulated library loaded in this process, as a program of its own would load it.
VordaLibrary &simLibrary()
{
    static VordaLibrary library(SIM_LIBRARY_DIR "/libvorda.so");
    static const bool quiet = (library.announceTo(nullptr, {}), true);
    Q_UNUSED(quiet);
    return library;
}

// A simulated card's word of region 3 at start, as the library gives it: what tarnwellctl shows
// of that card and offset must be this.
uint16_t simWord(int card, int offset)
{
    static std::map<int, int32_t> handles;
    auto [place, opened] = handles.try_emplace(card, 0);
    if (opened)
        simLibrary().PLX9052_Open(place->second, kPlxVendorId, kPlx9052DeviceId, card, 0);
    return static_cast<uint16_t>(simLibrary().PLX9052_ReadWord(place->second, 3, offset));
}

QString hex4(uint16_t word)
{
    return QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper();
}

QStringList simDump(int card)
{
    QStringList lines {"       0    2    4    6    8    A    C    E"};
    for (int row = 0; row < 256; row += 16) {
        QString line = QStringLiteral("%1:").arg(row, 2, 16, QLatin1Char('0')).toUpper();
        for (int offset = row; offset < row + 16; offset += 2)
            line += " " + hex4(simWord(card, offset));
        lines << line;
    }
    return lines;
}

// The journals of the tests in a folder of the test's own.
QTemporaryDir &stateFolder()
{
    static QTemporaryDir folder;
    return folder;
}

Environment simCards(Environment more = {})
{
    more.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    more.insert("XDG_STATE_HOME", stateFolder().path());
    return more;
}

struct TraceCall
{
    QString function;
    QList<int> numbers; // the arguments, then the result where there is one
};

QList<TraceCall> readTrace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TraceCall> calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2)
            continue;
        TraceCall call {QString::fromLatin1(words[0]), {}};
        for (const QByteArray &word : words.mid(1))
            if (word != "->" && word != "handle")
                call.numbers << word.toInt();
        calls << call;
    }
    return calls;
}

// From a trace of one test: the words saved before the first write, and for
// each offset the word written last. Fails the test where a saved word was
// not written back last.
void checkPutBack(const QList<TraceCall> &calls, int words)
{
    QMap<int, int> saved;
    QMap<int, int> lastWritten;
    bool writing = false;
    for (const TraceCall &call : calls) {
        if (call.function == "PLX9052_WriteWord") {
            writing = true;
            lastWritten[call.numbers[2]] = call.numbers[3] & 0xFFFF;
        } else if (call.function == "PLX9052_ReadWord" && !writing) {
            saved[call.numbers[2]] = call.numbers[3] & 0xFFFF;
        }
    }
    QCOMPARE(saved.size(), words);
    QCOMPARE(lastWritten, saved);
}

} // namespace

void TestCtlOnSim::initTestCase()
{
    // The simulated words tell the cards and the offsets apart, so that a word of the wrong card
    // or offset shows.
    QCOMPARE(simLibrary().PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    QSet<uint16_t> card0;
    for (int offset = 0; offset < 0x100; offset += 2) {
        card0.insert(simWord(0, offset));
        QVERIFY(simWord(1, offset) != simWord(0, offset));
    }
    QCOMPARE(card0.size(), 0x80);
    QVERIFY(m_folder.isValid());
    m_brokenLibraryFolder = m_folder.filePath("broken");
    QVERIFY(QDir().mkpath(m_brokenLibraryFolder));
    QFile broken(m_brokenLibraryFolder + "/libvorda.so");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared library\n");
    m_fiveFunctionsFolder = m_folder.filePath("five");
    QVERIFY(QDir().mkpath(m_fiveFunctionsFolder));
    QVERIFY(QFile::link(FIVEFUNCTIONS_LIBRARY, m_fiveFunctionsFolder + "/libvorda.so"));
}

void TestCtlOnSim::commandsSayAndExitAsTold_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<int>("status");
    // Exactly these lines; a line "~RE" matches RE, a last "..." lets more follow.
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err"); // contained in stderr; empty: stderr is empty

    const QString library = SIM_LIBRARY_DIR "/libvorda.so";
    const QString line0 = "sim:0  card 0: subsystem 10b5:9050, revision 02, simulated, region 3 "
                          "memory 256 bytes, decoding on";
    const QString line1 = "sim:1  card 1: subsystem 10b5:9050, revision 02, simulated, region 3 "
                          "memory 256 bytes, decoding on";
    QTest::newRow("list") << QStringList {"list"} << simCards() << 0
                          << QStringList {line0, line1, "library: " + library} << "";
    QTest::newRow("list, other region")
        << QStringList {"list", "--region", "2"} << simCards() << 0
        << QStringList {"sim:0  card 0: subsystem 10b5:9050, revision 02, simulated, no region 2",
               "sim:1  card 1: subsystem 10b5:9050, revision 02, simulated, no region 2",
               "library: " + library}
        << "";
    QTest::newRow("list, no card") << QStringList {"list"} << simCards({{"VORDA_SIM_CARDS", "0"}})
                                   << 0 << QStringList {"library: " + library} << "";
    QTest::newRow("read one word") << QStringList {"read", "0", "1A"} << simCards() << 0
                                   << QStringList {hex4(simWord(0, 0x1A))} << "";
    QTest::newRow("read words of card 1, odd offset")
        << QStringList {"read", "1", "0x1b", "3"} << simCards() << 0
        << QStringList {"1B: " + hex4(simWord(1, 0x1B)), "1D: " + hex4(simWord(1, 0x1D)),
               "1F: " + hex4(simWord(1, 0x1F))}
        << "";
    QTest::newRow("read past the region")
        << QStringList {"read", "0", "FF"} << simCards() << 2 << QStringList {}
        << "offset FF is out of range: 0 to FE (region 3 holds 256 bytes)";
    QTest::newRow("read a card not counted")
        << QStringList {"read", "2", "0"} << simCards() << 1 << QStringList {}
        << "card 2 is not there: 0 to 1 (2 cards 10B5:9050 counted)\n";
    QTest::newRow("read with no card counted")
        << QStringList {"read", "0", "0"} << simCards({{"VORDA_SIM_CARDS", "0"}}) << 1
        << QStringList {} << "no card 10B5:9050 is counted by the card library\n";
    QTest::newRow("read by an address, sim cards have none")
        << QStringList {"-s", "1:0.0", "read", "0"} << simCards() << 1 << QStringList {}
        << "-s \"1:0.0\": no such card among the 2 cards 10B5:9050 counted (sim:0, sim:1)";
    QTest::newRow("read by an address, the five functions alone")
        << QStringList {"-s", "1:0.0", "read", "0"} << Environment {{"LD_LIBRARY_PATH", "@FIVE@"}}
        << 2 << QStringList {}
        << "-s \"1:0.0\": the card library describes no card, so cards go by number: 0 to 0";
    QTest::newRow("read a region the card lacks") << QStringList {"read", "--region", "4", "0",
        "0"} << simCards() << 2 << QStringList {} << "region 4: card 0 has no such region";
    QTest::newRow("read on a failing card")
        << QStringList {"read", "1", "0"} << simCards({{"VORDA_SIM_FAIL_ACCESS", "1"}}) << 1
        << QStringList {"----"} << "simulated card 1: every access fails (VORDA_SIM_FAIL_ACCESS)";
    QTest::newRow("open fails") << QStringList {"read", "1", "0"}
                                << simCards({{"VORDA_SIM_FAIL_OPEN", "1"}}) << 1 << QStringList {}
                                << "cannot open card 1";
    QTest::newRow("open fails, card named in hexadecimal")
        << QStringList {"dump", "B"}
        << simCards({{"VORDA_SIM_CARDS", "12"}, {"VORDA_SIM_FAIL_OPEN", "11"}}) << 1
        << QStringList {} << "cannot open card B\n";
    QTest::newRow("list of twelve, numbered in hexadecimal")
        << QStringList {"list"} << simCards({{"VORDA_SIM_CARDS", "12"}}) << 0
        << QStringList {"~^sim:0  card 0: .*", "~^sim:1  card 1: .*", "~^sim:2  card 2: .*",
               "~^sim:3  card 3: .*", "~^sim:4  card 4: .*", "~^sim:5  card 5: .*",
               "~^sim:6  card 6: .*", "~^sim:7  card 7: .*", "~^sim:8  card 8: .*",
               "~^sim:9  card 9: .*", "~^sim:A  card A: .*", "~^sim:B  card B: .*", "~^library: .*"}
        << "";
    QTest::newRow("write, verified") << QStringList {"write", "--verify", "0", "10", "BEEF", "1"}
                                     << simCards() << 0 << QStringList {} << "";
    QTest::newRow("write, verify finds a stuck bit")
        << QStringList {"write", "--verify", "0", "10", "0", "0"}
        << simCards({{"VORDA_SIM_STUCK_BIT", "0x12:0:1"}}) << 1 << QStringList {}
        << "offset 12: wrote 0000, read back 0001";
    QTest::newRow("write, unverified, stuck bit unseen")
        << QStringList {"write", "0", "12", "0"} << simCards({{"VORDA_SIM_STUCK_BIT", "0x12:0:1"}})
        << 0 << QStringList {} << "";
    QTest::newRow("write on a failing card")
        << QStringList {"write", "1", "0", "1"} << simCards({{"VORDA_SIM_FAIL_ACCESS", "1"}}) << 1
        << QStringList {} << "every access fails";
    QTest::newRow("dump card 0") << QStringList {"dump", "0"} << simCards() << 0 << simDump(0)
                                 << "";
    QTest::newRow("dump card 1, one row") << QStringList {"dump", "1", "20", "2E"} << simCards()
                                          << 0 << simDump(1).mid(0, 1) + simDump(1).mid(3, 1) << "";
    QTest::newRow("dump, odd first")
        << QStringList {"dump", "0", "1"} << simCards() << 2 << QStringList {} << "first 1 is odd";
    QTest::newRow("test, sound card")
        << QStringList {"test", "--yes", "0"} << simCards() << 0
        << QStringList {"test of every word from 0 to FE of region 3 (128 words)",
               "PASS: no fault in 128 words; contents put back"}
        << "the window's contents are kept in " + stateFolder().path()
            + "/tarnwell/journal-sim_0-region3";
    QTest::newRow("test, bit 3 stuck at 1 at 1A")
        << QStringList {"test", "--yes", "0"} << simCards({{"VORDA_SIM_STUCK_BIT", "0x1A:3:1"}})
        << 1
        << QStringList {"test of every word from 0 to FE of region 3 (128 words)",
               "fault at 1A: wrote 0001, read 0009, bits 0008 (walking ones)", "~^fault at 1A: .*",
               "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*",
               "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*",
               "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*", "~^fault at 1A: .*",
               "~^fault at 1A: .*", "fault at 1A: wrote FFF7, read FFFF, bits 0008 (walking zeros)",
               "... and 7 more", "suspect: bad cell at offset 1A: D3 stuck at 1",
               "FAIL: 23 faults in 128 words; contents put back"}
        << "contents are kept in";
    QTest::newRow("test, A2 and A5 shorted, part of the window")
        << QStringList {"test", "--yes", "1", "40", "7E"}
        << simCards({{"VORDA_SIM_SHORTED_LINES", "2:5"}}) << 1
        << QStringList {"test of every word from 40 to 7E of region 3 (32 words)",
               "fault at 40: wrote 0040, read 0060, bits 0020 (own offset)"}
            + QStringList(15, "~^fault at .*")
            + QStringList {"~^\\.\\.\\. and \\d+ more$",
                "suspect: address lines A2 and A5 shorted: 24 words read a word that "
                "differs from them in A2, A5 or both, never one with both set",
                "~^FAIL: \\d+ faults in 32 words; contents put back$"}
        << "/tarnwell/journal-sim_1-region3 until they are back";
    QTest::newRow("test without a terminal nor --yes")
        << QStringList {"test", "0"} << simCards() << 2 << QStringList {} << "give --yes";
    QTest::newRow("watch, one line")
        << QStringList {"watch", "0", "1A", "--count", "1"} << simCards() << 0
        << QStringList {"~^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z 1A: 0B0A$"} << "";
    QTest::newRow("a library that cannot be loaded")
        << QStringList {"list"} << Environment {{"LD_LIBRARY_PATH", "@BROKEN@"}} << 2
        << QStringList {} << "Cannot load the card library @BROKEN@/libvorda.so";
    QTest::newRow("a library of the five functions alone: list")
        << QStringList {"list"} << Environment {{"LD_LIBRARY_PATH", "@FIVE@"}} << 0
        << QStringList {"card 0: the card library describes no card", "library: @FIVE-FILE@"} << "";
    QTest::newRow("a library of the five functions alone: read, the window's range")
        << QStringList {"read", "0", "FE"} << Environment {{"LD_LIBRARY_PATH", "@FIVE@"}} << 0
        << QStringList {"1234"} << "";
    QTest::newRow("a library of the five functions alone: past the window's range")
        << QStringList {"read", "0", "100"} << Environment {{"LD_LIBRARY_PATH", "@FIVE@"}} << 2
        << QStringList {}
        << "offset 100 is out of range: 0 to FE (the card library tells no size of region 3)";
    QTest::newRow("usage error")
        << QStringList {"frobnicate"} << simCards() << 2 << QStringList {}
        << "unknown command \"frobnicate\": one of list, read, write, "
           "dump, compare, test, watch, regs, eeprom, irq, script, restore\nTry "
           "'tarnwellctl --help' for more.";
    QTest::newRow("help") << QStringList {"--help"} << simCards() << 0
                          << QStringList {"~^Usage: tarnwellctl .*", "..."} << "";
    QTest::newRow("the library's file named with -v")
        << QStringList {"-v", "read", "0", "0"} << simCards() << 0
        << QStringList {hex4(simWord(0, 0))} << "tarnwellctl: card library " + library + "\n";
    QTest::newRow("version") << QStringList {"--version"} << simCards() << 0
                             << QStringList {"~^tarnwellctl \\d+\\.\\d+\\.\\d+$"} << "";
}

void TestCtlOnSim::commandsSayAndExitAsTold()
{
    QFETCH(QStringList, arguments);
    QFETCH(Environment, environment);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    for (QString &value : environment)
        value.replace("@BROKEN@", m_brokenLibraryFolder).replace("@FIVE@", m_fiveFunctionsFolder);
    err.replace("@BROKEN@", m_brokenLibraryFolder);
    // The library is named by the file loaded, not the link to it.
    const QString fiveFile = QFileInfo(m_fiveFunctionsFolder + "/libvorda.so").canonicalFilePath();
    for (QString &line : out)
        line.replace("@FIVE-FILE@", fiveFile);

    const CtlRun run = runCtl(arguments, environment);
    QCOMPARE(run.status, status);
    const QStringList lines = run.outLines();
    const bool more = !out.isEmpty() && out.last() == "...";
    if (more)
        out.removeLast();
    QVERIFY2(more ? lines.size() > out.size() : lines.size() == out.size(), run.out.constData());
    const QStringList compared = lines.mid(0, out.size());
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].startsWith('~'))
            QVERIFY2(QRegularExpression(out[i].mid(1)).match(compared[i]).hasMatch(),
                qPrintable(compared[i]));
        else
            QCOMPARE(compared[i], out[i]);
    }
    const QString errors = QString::fromUtf8(run.err);
    if (err.isEmpty())
        QCOMPARE(errors, QString());
    else
        QVERIFY2(errors.contains(err), qPrintable(errors));
}

void TestCtlOnSim::batchTestsEveryCardInTurn_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QStringList>("verdicts"); // each card's, in the table
    QTest::addColumn<int>("status");
    // Each card's test case as python3's xml.etree reads the report:
    // "classname name outcome".
    QTest::addColumn<QStringList>("cases");

    QTest::newRow("every card sound")
        << Environment {} << QStringList {"PASS", "PASS", "PASS"} << 0
        << QStringList {"sim:0 test pass", "sim:1 test pass", "sim:2 test pass"};
    QTest::newRow("card 1's accesses fail")
        << Environment {{"VORDA_SIM_FAIL_ACCESS", "1"}} << QStringList {"PASS", "ERROR", "PASS"}
        << 1 << QStringList {"sim:0 test pass", "sim:1 test error", "sim:2 test pass"};
    QTest::newRow("card 0 does not open")
        << Environment {{"VORDA_SIM_FAIL_OPEN", "0"}} << QStringList {"ERROR", "PASS", "PASS"} << 1
        << QStringList {"sim:0 test error", "sim:1 test pass", "sim:2 test pass"};
    QTest::newRow("a stuck bit on every card")
        << Environment {{"VORDA_SIM_STUCK_BIT", "0x1A:3:1"}} << QStringList {"FAIL", "FAIL", "FAIL"}
        << 1 << QStringList {"sim:0 test failure", "sim:1 test failure", "sim:2 test failure"};
}

// test --all on three simulated cards: each held and released before the
// next, one failing leaves the others tested, the closing table, the exit
// status, and the report as a real XML parser reads it.
void TestCtlOnSim::batchTestsEveryCardInTurn()
{
    QFETCH(Environment, environment);
    QFETCH(QStringList, verdicts);
    QFETCH(int, status);
    QFETCH(QStringList, cases);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString trace = m_folder.filePath("batch-trace-" + tag);
    const QString report = m_folder.filePath("batch-" + tag + ".xml");
    environment.insert("VORDA_SIM_TRACE", trace);
    environment.insert("VORDA_SIM_CARDS", "3");
    const CtlRun run
        = runCtl({"test", "--all", "--yes", "--report", report}, simCards(environment));
    QCOMPARE(run.status, status);

    const QStringList lines = run.outLines();
    QVERIFY2(lines.size() > 5, run.out.constData());
    const QStringList table = lines.mid(lines.size() - 5);
    QCOMPARE(table[0].simplified(),
        QStringLiteral("card address slot subsystem check verdict faults time"));
    for (int card = 0; card < 3; ++card) {
        const QStringList cells = table[card + 1].simplified().split(' ');
        QCOMPARE(cells.mid(0, 6),
            (QStringList {QString::number(card), "sim:" + QString::number(card), "-", "10b5:9050",
                "test", verdicts[card]}));
    }
    QCOMPARE(table[4],
        QStringLiteral("3 cards: %1 passed, %2 not; %3")
            .arg(verdicts.count("PASS"))
            .arg(3 - verdicts.count("PASS"))
            .arg(status == 0 ? "PASS" : "FAIL"));

    // Each card opened, used and closed before the next is opened.
    QList<int> held;
    for (const TraceCall &call : readTrace(trace)) {
        if (call.function == "PLX9052_Open")
            held << call.numbers[2];
        else if (call.function == "PLX9052_Close")
            held << -1;
    }
    const bool firstFails = environment.value("VORDA_SIM_FAIL_OPEN") == "0";
    QCOMPARE(
        held, firstFails ? (QList<int> {0, 1, -1, 2, -1}) : (QList<int> {0, -1, 1, -1, 2, -1}));

    QProcess parser;
    parser.start("python3",
        {"-c",
            "import sys, xml.etree.ElementTree as T\n"
            "for case in T.parse(sys.argv[1]).getroot().iter('testcase'):\n"
            "    outcome = [child.tag for child in case] or ['pass']\n"
            "    print(case.get('classname'), case.get('name'), outcome[0])\n",
            report});
    QVERIFY(parser.waitForFinished(30000));
    QCOMPARE(parser.exitCode(), 0);
    QCOMPARE(
        QString::fromUtf8(parser.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), cases);
}

void TestCtlOnSim::batchInJsonIsOneObjectALine()
{
    const CtlRun run = runCtl({"--json", "dump", "--all", "0", "2"},
        simCards({{"VORDA_SIM_CARDS", "2"}, {"VORDA_SIM_FAIL_ACCESS", "1"}}));
    QCOMPARE(run.status, 1);
    const QList<QJsonObject> lines = run.jsonLines();
    QCOMPARE(lines.size(), 2 * 2 + 2 + 1);
    QCOMPARE(lines[4].value("check").toString(), QStringLiteral("dump"));
    QCOMPARE(lines[4].value("verdict").toString(), QStringLiteral("pass"));
    QCOMPARE(lines[5].value("card").toInt(), 1);
    QCOMPARE(lines[5].value("verdict").toString(), QStringLiteral("error"));
    QCOMPARE(lines[5].value("faults").toInt(), 2);
    QCOMPARE(lines[6].value("cards").toInt(), 2);
    QCOMPARE(lines[6].value("passed").toInt(), 1);
    QCOMPARE(lines[6].value("verdict").toString(), QStringLiteral("fail"));
}

void TestCtlOnSim::widthsMasksAndDryRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("library"); // "sim" or "five"
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err"); // the first line of stderr; empty: none
    QTest::addColumn<bool>("opened"); // a card was opened

    QTest::newRow("-w 4") << QStringList {"read", "-w", "4", "0", "0", "2"} << "sim" << 0
                          << QStringList {"00: 13121110", "04: 17161514"} << "" << true;
    QTest::newRow("-w 1") << QStringList {"read", "--width=1", "1", "3"} << "sim" << 0
                          << QStringList {"23"} << "" << true;
    QTest::newRow("-w 1 dump")
        << QStringList {"dump", "-w", "1", "0", "E", "11"} << "sim" << 0
        << QStringList {"     0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F",
               "00:                                           1E 1F", "10: 00 01"}
        << "" << true;
    QTest::newRow("-w 4, not a multiple of 4")
        << QStringList {"read", "-w", "4", "0", "2"} << "sim" << 2 << QStringList {}
        << "tarnwellctl: offset 2 is not a multiple of 4 (-w 4)" << false;
    QTest::newRow("-w 4, the five functions alone")
        << QStringList {"read", "-w", "4", "0", "0"} << "five" << 2 << QStringList {}
        << "tarnwellctl: the card library lacks PLX9052_ReadRegion: words of 16 bits only (-w 2)"
        << true;
    QTest::newRow("-w 1 write, the five functions alone")
        << QStringList {"write", "-w", "1", "0", "0", "FF"} << "five" << 2 << QStringList {}
        << "tarnwellctl: the card library lacks PLX9052_WriteRegion: words of 16 bits only (-w 2)"
        << true;
    QTest::newRow("-w 2, the five functions alone")
        << QStringList {"read", "-w", "2", "0", "FE"} << "five" << 0 << QStringList {"1234"} << ""
        << true;
    QTest::newRow("a masked write: read, merged, written, read back")
        << QStringList {"--json", "write", "0", "10", "00AB:00FF"} << "sim" << 0
        << QStringList {"~\"offset\":16,\"value\":427,\"mask\":255,\"before\":256,\"read\":427,"
                        "\"ok\":true"}
        << "" << true;
    QTest::newRow("dry run") << QStringList {"write", "--dry-run", "0", "10", "BEEF", "AB:FF"}
                             << "sim" << 0
                             << QStringList {"would write 10: BEEF",
                                    "would write 12: bits 00FF to 00AB, the others as read then"}
                             << "" << false;
    QTest::newRow("a value beyond -w 1")
        << QStringList {"write", "-w", "1", "0", "0", "100"} << "sim" << 2 << QStringList {}
        << "tarnwellctl: value \"100\" is out of range: 0 to FF" << false;
}

// Widths through the library's region functions, and with only the five a
// refusal before anything is read or written; a masked write; a dry run that
// opens no card.
void TestCtlOnSim::widthsMasksAndDryRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, library);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(bool, opened);
    const QString trace = m_folder.filePath(
        "width-trace-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    Environment environment = library == "sim"
        ? simCards({{"VORDA_SIM_TRACE", trace}})
        : Environment {{"LD_LIBRARY_PATH", m_fiveFunctionsFolder}};
    const CtlRun run = runCtl(arguments, environment);
    QCOMPARE(run.status, status);
    const QStringList lines = run.outLines();
    QCOMPARE(lines.size(), out.size());
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].startsWith('~'))
            QVERIFY2(lines[i].contains(out[i].mid(1)), qPrintable(lines[i]));
        else
            QCOMPARE(lines[i], out[i]);
    }
    QCOMPARE(QString::fromUtf8(run.err).section('\n', 0, 0), err);
    if (library == "sim") {
        bool open = false;
        for (const TraceCall &call : readTrace(trace))
            open = open || call.function == "PLX9052_Open";
        QCOMPARE(open, opened);
    }
}

// A script on standard input: each line's output in turn, a bad line said
// with its number without stopping the rest, the script's own --json for
// every line, the worst status, and the library asked once per card.
void TestCtlOnSim::aScriptRunsItsLinesInOneProcess()
{
    const QByteArray script = "read 0 1A   # the first word\n"
                              "\n"
                              "# a comment line\n"
                              "read 0 -2\n"
                              "write --verify 1 10 BEEF\n"
                              "dump 1 10 12\n"
                              "script\n";
    const QString trace = m_folder.filePath("script-trace");
    const CtlRun run
        = runCtl({"--json", "script"}, simCards({{"VORDA_SIM_TRACE", trace}}), {}, script);
    QCOMPARE(run.status, 2);
    // The cards counted once, each card opened once and held to the end.
    QStringList calls;
    for (const TraceCall &call : readTrace(trace))
        if (call.function != "PLX9052_ReadWord" && call.function != "PLX9052_WriteWord")
            calls << call.function.mid(8)
                    + (call.function == "PLX9052_Open" ? " " + QString::number(call.numbers[2])
                                                       : QString());
    QCOMPARE(calls, (QStringList {"CountCards", "Open 0", "Open 1", "Close", "Close"}));
    const QList<QJsonObject> lines = run.jsonLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].value("offset").toInt(), 0x1A);
    QCOMPARE(lines[0].value("value").toInt(), int(simWord(0, 0x1A)));
    QCOMPARE(lines[1].value("card").toInt(), 1);
    QCOMPARE(lines[1].value("ok"), QJsonValue(true));
    QCOMPARE(lines[2].value("offset").toInt(), 0x10);
    QCOMPARE(lines[3].value("offset").toInt(), 0x12);
    QCOMPARE(QString::fromUtf8(run.err),
        QStringLiteral("tarnwellctl: standard input line 4: offset \"-2\" is not a hexadecimal "
                       "number (0 to 7FFFFFFF)\n"
                       "tarnwellctl: standard input line 7: a script runs no script\n"));

    const CtlRun twice = runCtl({"--json", "script"}, simCards(), {}, "--json list\n");
    QCOMPARE(twice.status, 2);
    QVERIFY(twice.err.contains("line 1: --json is given twice: give it once"));
}

// --count 3 on a word that never changes: one line, and three reads.
void TestCtlOnSim::watchCountsSamples()
{
    const QString trace = m_folder.filePath("watch-trace");
    const CtlRun run = runCtl({"watch", "--count", "3", "--interval", "1", "0", "1A"},
        simCards({{"VORDA_SIM_TRACE", trace}}));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.outLines().size(), 1);
    int reads = 0;
    for (const TraceCall &call : readTrace(trace))
        reads += call.function == "PLX9052_ReadWord" && call.numbers[2] == 0x1A ? 1 : 0;
    QCOMPARE(reads, 3);
}

// An hour between reads. SIGTERM while the first read is still under way,
// each read taking seconds: the signal has come before the wait begins, and
// the wait ends at once all the same.
void TestCtlOnSim::aSignalEndsWatchsWaitAtOnce()
{
    const QString trace = m_folder.filePath("signal-trace");
    QProcess watch;
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    system.insert("VORDA_SIM_TRACE", trace);
    system.insert("VORDA_SIM_DELAY_US", "4000000");
    watch.setProcessEnvironment(system);
    watch.start(TARNWELLCTL, {"watch", "--interval", "3600000", "0", "1A"});
    QVERIFY(watch.waitForStarted());
    // The card is open: the watch is about to read, or reading.
    const auto opened = [&trace] {
        const QList<TraceCall> calls = readTrace(trace);
        return std::any_of(calls.begin(), calls.end(),
            [](const TraceCall &call) { return call.function == "PLX9052_Open"; });
    };
    while (!opened())
        QVERIFY(!watch.waitForFinished(50));
    QVERIFY(!watch.waitForFinished(1000));
    ::kill(static_cast<pid_t>(watch.processId()), SIGTERM);
    QVERIFY2(watch.waitForFinished(60000), "watch still waits after SIGTERM");
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    QCOMPARE(watch.readAllStandardOutput().count('\n'), 1);
}

// Standard output a pipe that no one reads any more: every word is written,
// and stderr says how many.
void TestCtlOnSim::aWriteToAClosedPipeWritesEveryWordAndSaysSo()
{
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const QString trace = m_folder.filePath("pipe-trace");
    QProcess write;
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    system.insert("VORDA_SIM_TRACE", trace);
    write.setProcessEnvironment(system);
    write.setChildProcessModifier([out = ends[1]] { ::dup2(out, STDOUT_FILENO); });
    QStringList arguments {"--json", "write", "--verify", "0", "0"};
    for (int word = 0; word < 16; ++word)
        arguments << QString::number(0xA000 + word, 16);
    write.start(TARNWELLCTL, arguments);
    QVERIFY(write.waitForFinished(30000));
    ::close(ends[1]);
    QCOMPARE(write.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(write.readAllStandardError()),
        QStringLiteral("tarnwellctl: standard output closed after 0 lines; 16 words written\n"));
    int writes = 0;
    for (const TraceCall &call : readTrace(trace))
        writes += call.function == "PLX9052_WriteWord" ? 1 : 0;
    QCOMPARE(writes, 16);
}

// Each way a command line or a run can go wrong, as the program answers it:
// the message on stderr, the exit status, and nothing on stdout.
void TestCtlOnSim::mannersAreRows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");

    QTest::newRow("an option given twice")
        << QStringList {"--region", "2", "--region", "3", "read", "0", "0"}
        << "--region is given twice: give it once" << 2;
    QTest::newRow("a value to --help")
        << QStringList {"--help=foo"} << "--help takes no value" << 2;
    QTest::newRow("a negative offset")
        << QStringList {"read", "0", "-2"}
        << "offset \"-2\" is not a hexadecimal number (0 to 7FFFFFFF)" << 2;
    QTest::newRow("an offset beyond 64 bits")
        << QStringList {"read", "0", "10000000000000000"}
        << "offset \"10000000000000000\" is out of range: 0 to 7FFFFFFF" << 2;
    QTest::newRow("an empty command") << QStringList {""}
                                      << "unknown command \"\": one of list, read, write, dump, "
                                         "compare, test, watch, regs, eeprom, irq, script, restore"
                                      << 2;
    QTest::newRow("a newline and an escape sequence in an argument")
        << QStringList {"read", "0\n\x1b[2J", "0"}
        << "card \"0\\n\\x1B[2J\" is not a hexadecimal number (0 to 7FFE)" << 2;
    QTest::newRow("an escape sequence in a card number")
        << QStringList {"dump", "\x1b[31m0"}
        << "card \"\\x1B[31m0\" is not a hexadecimal number (0 to 7FFE)" << 2;
    QTest::newRow("an option on the wrong command")
        << QStringList {"read", "--count", "3", "0", "0"}
        << "--count does not apply to read: only to watch" << 2;
}

void TestCtlOnSim::mannersAreRows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    const CtlRun run = runCtl(arguments, simCards());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err).section('\n', 0, 0), "tarnwellctl: " + message);
}

void TestCtlOnSim::jsonLinesCarryTheFields_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("fields"); // every line has these

    const QStringList access {"card", "address", "region", "time", "offset"};
    QTest::newRow("list") << QStringList {"--json", "list"} << simCards() << 0 << 2
                          << QStringList {"card", "address", "slot", "subsystem", "revision",
                                 "method", "region", "kind", "size", "decoding", "driver",
                                 "library", "time"};
    QTest::newRow("read") << QStringList {"read", "--json", "0", "10", "4"} << simCards() << 0 << 4
                          << access + QStringList {"value"};
    QTest::newRow("read, failing")
        << QStringList {"read", "--json", "1", "10", "2"}
        << simCards({{"VORDA_SIM_FAIL_ACCESS", "1"}}) << 1 << 2 << access + QStringList {"reason"};
    QTest::newRow("write, verified") << QStringList {"write", "--json", "--verify", "0", "0", "1",
        "2"} << simCards() << 0 << 2 << access + QStringList {"value", "read", "ok"};
    QTest::newRow("dump") << QStringList {"dump", "--json", "0"} << simCards() << 0 << 128
                          << access + QStringList {"value"};
    QTest::newRow("test, stuck bit") << QStringList {"test", "--json", "--yes", "0"}
                                     << simCards({{"VORDA_SIM_STUCK_BIT", "0x1A:3:1"}}) << 1 << 24
                                     << QStringList {"card", "address", "region", "time"};
    QTest::newRow("watch") << QStringList {"watch", "--json", "0", "0", "--count", "1"}
                           << simCards() << 0 << 1 << access + QStringList {"value"};
}

void TestCtlOnSim::jsonLinesCarryTheFields()
{
    QFETCH(QStringList, arguments);
    QFETCH(Environment, environment);
    QFETCH(int, status);
    QFETCH(int, lines);
    QFETCH(QStringList, fields);

    const CtlRun run = runCtl(arguments, environment);
    QCOMPARE(run.status, status);
    const QList<QJsonObject> objects = run.jsonLines();
    QCOMPARE(objects.size(), lines);
    for (const QJsonObject &object : objects) {
        for (const QString &field : fields)
            QVERIFY2(object.contains(field), qPrintable(field));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$")
                    .match(object.value("time").toString())
                    .hasMatch());
    }
    const QString command = arguments.filter(QRegularExpression("^[a-z]+$")).first();
    if (command == "read" || command == "dump") {
        const int card = objects.first().value("card").toInt();
        for (const QJsonObject &object : objects) {
            QCOMPARE(object.value("address").toString(), QStringLiteral("sim:%1").arg(card));
            QCOMPARE(object.value("region").toInt(), 3);
            if (object.contains("value"))
                QCOMPARE(object.value("value").toInt(),
                    int(simWord(card, object.value("offset").toInt())));
        }
    }
    if (command == "test") {
        const QJsonObject summary = objects.last();
        QCOMPARE(summary.value("result").toString(), QStringLiteral("fail"));
        QCOMPARE(summary.value("faults").toInt(), 23);
        QCOMPARE(summary.value("restored").toBool(), true);
        QCOMPARE(summary.value("not_restored").toInt(), 0);
        QCOMPARE(summary.value("rounds").toInt(), 1);
        QVERIFY(!summary.contains("byte_lanes_not_run"));
        QCOMPARE(summary.value("suspects").toArray().toVariantList(),
            QVariantList {"bad cell at offset 1A: D3 stuck at 1"});
        for (const QJsonObject &fault : objects.mid(0, objects.size() - 1)) {
            QCOMPARE(fault.value("offset").toInt(), 0x1A);
            QCOMPARE(fault.value("bits").toInt(), 8);
            QCOMPARE(fault.value("written").toInt() ^ fault.value("read").toInt(), 8);
        }
    }
    if (command == "list") {
        QCOMPARE(objects[1].value("address").toString(), QStringLiteral("sim:1"));
        QCOMPARE(objects[1].value("method").toString(), QStringLiteral("simulated"));
        QCOMPARE(objects[1].value("size").toInt(), 256);
        QCOMPARE(objects[1].value("decoding").toBool(), true);
        QCOMPARE(
            objects[1].value("library").toString(), QStringLiteral(SIM_LIBRARY_DIR "/libvorda.so"));
    }
}

void TestCtlOnSim::dumpMarksEveryWordOfAFailingCardAndTellsWhyOnce()
{
    const CtlRun run = runCtl({"dump", "1"}, simCards({{"VORDA_SIM_FAIL_ACCESS", "1"}}));
    QCOMPARE(run.status, 1);
    const QStringList lines = run.outLines();
    QCOMPARE(lines.size(), 17);
    for (const QString &line : lines.mid(1))
        QCOMPARE(line.mid(3), QStringLiteral(" ---- ---- ---- ---- ---- ---- ---- ----"));
    const QString reason
        = "tarnwellctl: simulated card 1: every access fails (VORDA_SIM_FAIL_ACCESS)\n";
    QCOMPARE(QString::fromUtf8(run.err).count(reason), 1);
}

void TestCtlOnSim::testPutsTheContentsBack_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<int>("status");
    QTest::newRow("sound card") << Environment {} << 0;
    QTest::newRow("stuck bit") << Environment {{"VORDA_SIM_STUCK_BIT", "0x40:15:0"}} << 1;
    QTest::newRow("shorted lines") << Environment {{"VORDA_SIM_SHORTED_LINES", "1:6"}} << 1;
}

void TestCtlOnSim::testPutsTheContentsBack()
{
    QFETCH(Environment, environment);
    QFETCH(int, status);
    const QString trace
        = m_folder.filePath(QStringLiteral("trace-%1").arg(QTest::currentDataTag()));
    environment.insert("VORDA_SIM_TRACE", trace);
    const CtlRun run = runCtl({"test", "--yes", "0"}, simCards(environment));
    QCOMPARE(run.status, status);
    QVERIFY(run.outLines().last().endsWith("; contents put back"));
    checkPutBack(readTrace(trace), 128);
}

// script(1) gives the program a terminal of its own and types the answer into it.
void TestCtlOnSim::onATerminalTheTestAsksAndShowsItsProgress_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("no: nothing written") << QByteArray("n\n") << 1;
    QTest::newRow("yes: the test runs") << QByteArray("y\n") << 0;
}

void TestCtlOnSim::onATerminalTheTestAsksAndShowsItsProgress()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    const QString trace
        = m_folder.filePath(QStringLiteral("trace-%1").arg(QTest::currentDataTag()));
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    system.insert("VORDA_SIM_TRACE", trace);
    QProcess terminal;
    terminal.setProcessEnvironment(system);
    terminal.start("script", {"-qec", QStringLiteral(TARNWELLCTL " test 0"), "/dev/null"});
    QVERIFY(terminal.waitForStarted());
    terminal.write(answer);
    terminal.closeWriteChannel();
    QVERIFY(terminal.waitForFinished(60000));
    QCOMPARE(terminal.exitCode(), status);
    const QByteArray seen = terminal.readAllStandardOutput();
    QVERIFY2(seen.contains("test writes every word from 0 to FE of region 3 and puts its contents "
                           "back at the end. Go on? [y/N] "),
        seen.constData());
    int writes = 0;
    for (const TraceCall &call : readTrace(trace))
        writes += call.function == "PLX9052_WriteWord";
    if (status == 0) {
        QVERIFY2(seen.contains("] 100%") && seen.contains("\r["), seen.constData());
        QVERIFY(seen.contains("PASS: no fault in 128 words; contents put back"));
        QVERIFY(writes > 0);
    } else {
        QVERIFY(!seen.contains("%"));
        QCOMPARE(writes, 0);
    }
}

void TestCtlOnSim::inAPipeTheTestShowsNoProgress()
{
    const CtlRun run = runCtl({"test", "--yes", "0"}, simCards());
    QCOMPARE(run.status, 0);
    QVERIFY2(!run.err.contains('\r') && !run.err.contains('%'), run.err.constData());
    QVERIFY(!run.out.contains('\r'));
}

void TestCtlOnSim::benchScriptRunsUnattended_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("written"); // the script got to its write
    QTest::newRow("sound cards") << Environment {} << 0 << true;
    QTest::newRow("a bit stuck: the test fails the script")
        << Environment {{"VORDA_SIM_STUCK_BIT", "0x10:0:0"}} << 1 << false;
}

// The administrator's guide's bench script, as a script runs it: no terminal, set -e, one log.
void TestCtlOnSim::benchScriptRunsUnattended()
{
    QFETCH(Environment, environment);
    QFETCH(int, status);
    QFETCH(bool, written);
    const QString log
        = m_folder.filePath(QStringLiteral("log-%1.json").arg(QTest::currentDataTag()));
    const QString script
        = QStringLiteral("set -e\n"
                         "tarnwellctl --json list >'%1'\n"
                         "tarnwellctl --json dump 0 >>'%1'\n"
                         "tarnwellctl --json test --yes 0 >>'%1'\n"
                         "tarnwellctl --json write --verify 0 10 AA55 55AA >>'%1'\n")
              .arg(log);
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    system.insert("PATH", QFileInfo(TARNWELLCTL).path() + ":" + system.value("PATH"));
    for (auto entry = environment.begin(); entry != environment.end(); ++entry)
        system.insert(entry.key(), entry.value());
    QProcess bash;
    bash.setProcessEnvironment(system);
    bash.start("bash", {"-c", script});
    bash.closeWriteChannel();
    QVERIFY(bash.waitForFinished(60000));
    QCOMPARE(bash.exitCode(), status);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    CtlRun logged;
    logged.out = file.readAll();
    const QList<QJsonObject> objects = logged.jsonLines();
    // Two cards, 128 words, a line per fault and the test's summary, then two words written.
    int faults = 0;
    for (const QJsonObject &object : objects)
        faults += object.contains("pass");
    QCOMPARE(objects.size(), 2 + 128 + faults + 1 + (written ? 2 : 0));
    const QJsonObject summary = objects.at(2 + 128 + faults);
    QCOMPARE(summary.value("result").toString(), status == 0 ? "pass" : "fail");
    QCOMPARE(summary.value("faults").toInt(), faults);
    QCOMPARE(faults > 0, status != 0);
    if (written)
        QCOMPARE(objects.last().value("ok"), QJsonValue(true));
}

void TestCtlOnSim::testInterruptedHalfWayPutsTheContentsBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP, the terminal gone") << int(SIGHUP);
}

// The test is slowed by the simulated bus, stopped with SIGSTOP once the
// trace shows it writing, checked to be half-way while it cannot move,
// then sent the signal and let go: no timing decides the outcome.
void TestCtlOnSim::testInterruptedHalfWayPutsTheContentsBack()
{
    QFETCH(int, signal);
    const QString trace
        = m_folder.filePath(QStringLiteral("trace-%1").arg(QTest::currentDataTag()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    environment.insert("VORDA_SIM_TRACE", trace);
    environment.insert("VORDA_SIM_DELAY_US", "50");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TARNWELLCTL, {"test", "--yes", "0"});
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();

    auto writes = [](const QList<TraceCall> &calls) {
        int count = 0;
        for (const TraceCall &call : calls)
            count += call.function == "PLX9052_WriteWord";
        return count;
    };
    while (writes(readTrace(trace)) < 200 && process.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto pid = static_cast<pid_t>(process.processId());
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    // Stopped (the trace is flushed line by line): it holds all it will
    // until SIGCONT. Half-way: no pass of the last has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const QList<TraceCall> whenStopped = readTrace(trace);
    const int testWrites = 128 * 32 * 2 + 128 * 3;
    QVERIFY2(writes(whenStopped) < testWrites, "the test had ended before it was stopped");
    QVERIFY(::kill(pid, signal) == 0);
    QVERIFY(::kill(pid, SIGCONT) == 0);
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).last(),
        QStringLiteral("INTERRUPTED: contents put back"));
    const QList<TraceCall> calls = readTrace(trace);
    checkPutBack(calls, 128);
    // It stopped at the next word: at most the rest of one word's sixteen
    // patterns, then the 128 words put back.
    QVERIFY(writes(calls) <= writes(whenStopped) + 16 + 128);
    QCOMPARE(calls.last().function, QStringLiteral("PLX9052_Close"));
}

QTEST_GUILESS_MAIN(TestCtlOnSim)
#include "tst_ctlonsim.moc"
