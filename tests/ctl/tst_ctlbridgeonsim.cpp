// The built tarnwellctl's bridge commands on the simulated cards, each a
// chip model with its serial EEPROM: the image read to a file and verified,
// a changed image written with its backup equal to the old one; a write
// that fails half-way; the planted EEPROM faults; the interrupt's software
// check, a stuck interrupt, and a library without the optional functions.
// Each run starts the cards afresh, so a reload after a write is proved on
// the chip model itself and in the kernel guest.
#include "ctlrun.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Environment = QMap<QString, QString>;

namespace {

Environment simCards(Environment more = {})
{
    more.insert("LD_LIBRARY_PATH", SIM_LIBRARY_DIR);
    for (const char *name : {"VORDA_SIM_CARDS", "VORDA_SIM_EEPROM", "VORDA_SIM_EEPROM_WORDS",
             "VORDA_SIM_STOP_AFTER", "VORDA_SIM_INTERRUPT_STUCK", "VORDA_SIM_FAIL_ACCESS"})
        if (!more.contains(name))
            more.insert(name, "");
    return more;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The words of an image file, comments left out.
QStringList words(const QString &text)
{
    QStringList list;
    for (QString line : text.split('\n')) {
        line = line.section('#', 0, 0).trimmed();
        if (!line.isEmpty())
            list << line;
    }
    return list;
}

QString imageOf(const QStringList &words)
{
    return words.join('\n') + '\n';
}

// EEPROM word 15 is LAS1BA's low half, whose bit 0 enables local space 1.
constexpr int kLas1BaLow = 8 + 2 * (0x18 / 4) + 1;

} // namespace

class TestCtlBridgeOnSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void imageReadVerifiedAndWrittenWithItsBackup();
    void aWriteThatFailsHalfWaySaysWhatTheEepromHolds();
    void eepromFaultsAreFound_data();
    void eepromFaultsAreFound();
    void irqSeesTheSoftwareInterruptAndAStuckOne_data();
    void irqSeesTheSoftwareInterruptAndAStuckOne();
    void fiveFunctionsReadRegisterWordsButCannotWait();

private:
    // Root loads a library only from folders root alone can change.
    QTemporaryDir m_folder {(geteuid() == 0 ? QStringLiteral("/run") : QDir::tempPath())
        + QStringLiteral("/tst_ctlbridgeonsim-XXXXXX")};
    QString m_fiveFunctionsFolder;
};

void TestCtlBridgeOnSim::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_fiveFunctionsFolder = m_folder.filePath("five");
    QVERIFY(QDir().mkpath(m_fiveFunctionsFolder));
    QVERIFY(QFile::link(FIVEFUNCTIONS_LIBRARY, m_fiveFunctionsFolder + "/libvorda.so"));
}

// Each run of tarnwellctl starts the simulated cards afresh from their
// images, so each command here starts from the card's own EEPROM.
void TestCtlBridgeOnSim::imageReadVerifiedAndWrittenWithItsBackup()
{
    QTemporaryDir work;
    const Environment cards = simCards({{"VORDA_SIM_CARDS", "1"}});
    const CtlRun read = runCtl({"eeprom", "read", "0", "old.txt"}, cards, work.path());
    QCOMPARE(read.status, 0);
    QVERIFY(read.outLines().contains("written to old.txt"));
    const QStringList old = words(readText(work.filePath("old.txt")));
    QCOMPARE(old.size(), 64);
    QCOMPARE(old.mid(0, 2), QStringList({"9050", "10B5"}));
    QCOMPARE(runCtl({"eeprom", "verify", "0", "old.txt"}, cards, work.path()).status, 0);

    QStringList disabled = old;
    QCOMPARE(disabled[kLas1BaLow], QString("0001"));
    disabled[kLas1BaLow] = "0000";
    QVERIFY(writeText(work.filePath("disabled.txt"), imageOf(disabled)));
    const CtlRun verify = runCtl({"eeprom", "verify", "0", "disabled.txt"}, cards, work.path());
    QCOMPARE(verify.status, 1);
    QCOMPARE(verify.outLines(),
        QStringList({"word 15: the EEPROM holds 0001, the file 0000 (LAS1BA bits 15:0)",
            "the EEPROM differs from disabled.txt in 1 of 64 words"}));

    const CtlRun write
        = runCtl({"eeprom", "write", "--yes", "0", "disabled.txt"}, cards, work.path());
    QCOMPARE(write.status, 0);
    const QStringList backups = QDir(work.path()).entryList({"eeprom-*.txt"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QVERIFY2(backups[0].startsWith("eeprom-sim-0-"), qPrintable(backups[0]));
    QCOMPARE(words(readText(work.filePath(backups[0]))), old);
    QCOMPARE(write.outLines(),
        QStringList({"backup of the EEPROM's image: " + backups[0],
            "wrote word 15; read every word back: the EEPROM holds disabled.txt",
            "the chip loads it at the next reset, or now with: tarnwellctl eeprom reload -s sim:0",
            "to put the old image back: tarnwellctl eeprom write -s sim:0 " + backups[0]}));

    // The same image again changes nothing and leaves no second backup.
    const CtlRun same = runCtl({"eeprom", "write", "--yes", "0", "old.txt"}, cards, work.path());
    QCOMPARE(same.status, 0);
    QCOMPARE(same.outLines(), QStringList({"the EEPROM already holds old.txt; nothing written"}));
    QCOMPARE(QDir(work.path()).entryList({"eeprom-*.txt"}, QDir::Files).size(), 1);
}

// The card stops answering in the middle of the writes: the backup is
// there, the output says what the EEPROM may now hold and how to put the
// backup back.
void TestCtlBridgeOnSim::aWriteThatFailsHalfWaySaysWhatTheEepromHolds()
{
    QTemporaryDir work;
    const Environment cards = simCards({{"VORDA_SIM_CARDS", "1"}});
    QCOMPARE(runCtl({"eeprom", "read", "0", "old.txt"}, cards, work.path()).status, 0);
    QStringList changed = words(readText(work.filePath("old.txt")));
    for (int word = 0x30; word < 0x38; ++word)
        changed[word] = "1234";
    QVERIFY(writeText(work.filePath("changed.txt"), imageOf(changed)));

    // Enough accesses for the backup's read and a few words' writes.
    const CtlRun write = runCtl({"eeprom", "write", "--yes", "0", "changed.txt"},
        simCards({{"VORDA_SIM_CARDS", "1"}, {"VORDA_SIM_STOP_AFTER", "14000"}}), work.path());
    QCOMPARE(write.status, 1);
    const QStringList backups = QDir(work.path()).entryList({"eeprom-*.txt"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(words(readText(work.filePath(backups[0]))), words(readText(work.filePath("old.txt"))));
    const QStringList out = write.outLines();
    QCOMPARE(out.size(), 3);
    QCOMPARE(out[0], "backup of the EEPROM's image: " + backups[0]);
    QVERIFY2(QRegularExpression(
                 "^ERROR: the write did not finish; the EEPROM could not be read "
                 "back; ((word 30 holds|words 30(, 3[1-7])*( and 3[1-7]) hold) changed.txt's, )?"
                 "word 3[0-7] is unknown, and the others the old image$")
                 .match(out[1])
                 .hasMatch(),
        qPrintable(out[1]));
    QCOMPARE(out[2], "to put the old image back: tarnwellctl eeprom write -s sim:0 " + backups[0]);
    QVERIFY2(QRegularExpression("tarnwellctl: writing EEPROM word 3[0-7]: simulated card 0: ")
                 .match(QString::fromUtf8(write.err))
                 .hasMatch(),
        write.err.constData());
}

void TestCtlBridgeOnSim::eepromFaultsAreFound_data()
{
    QTest::addColumn<Environment>("settings");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // each among the output's lines
    QTest::addColumn<QString>("err");

    const auto fitting = [](const char *how) { return Environment {{"VORDA_SIM_EEPROM", how}}; };
    const auto planted = [](const char *words) {
        return Environment {{"VORDA_SIM_EEPROM_WORDS", words}};
    };
    const QString noEeprom
        = "  - the registers were not loaded from a serial EEPROM (CNTRL bit 28 "
          "is 0: none is fitted, or it is blank): they hold the chip's defaults, "
          "so local space 1 is not set up (tarnwellctl eeprom read tells which)";
    const QString disabled = "  - local space 1 (region 3) is disabled (LAS1BA bit 0 is 0): every "
                             "read of region 3 gives FFFF and every write there is lost";
    const QString narrow = "  - local space 1's local bus is 8 bits wide (LAS1BRD bits 23:22), not "
                           "16: the 16-bit words of region 3 reach the card's RAM in cycles it "
                           "does not take, so they read and write wrong";
    const QString interrupt
        = "  - the PCI interrupt is disabled (INTCSR bit 6 is 0): the card does "
          "not interrupt the host until a driver or program enables it";
    QTest::newRow("regs, blank") << fitting("blank") << QStringList {"regs", "0"} << 0
                                 << QStringList {noEeprom,
                                        "local space 1 (region 3): not used (range 0)"}
                                 << "";
    QTest::newRow("regs, absent") << fitting("absent") << QStringList {"regs", "0"} << 0
                                  << QStringList {noEeprom} << "";
    QTest::newRow("regs, local space 1 disabled in the EEPROM")
        << planted("0x15:0") << QStringList {"regs", "0"} << 0
        << QStringList {"LAS1BA  00000000  disabled, local base 00000000", disabled, interrupt}
        << "";
    QTest::newRow("regs, an 8-bit bus in the EEPROM")
        << planted("0x1E:0") << QStringList {"regs", "0"} << 0 << QStringList {narrow} << "";
    QTest::newRow("regs, the interrupt enabled in the EEPROM: no finding")
        << planted("0x2F:0x41") << QStringList {"regs", "0"} << 0 << QStringList {"findings: none"}
        << "";
    QTest::newRow("regs, an unreadable pair left out, the next taken")
        << planted("0x15,0x2F:0x41") << QStringList {"regs", "0"} << 0
        << QStringList {"findings: none"} << "";
    QTest::newRow("eeprom read, local space 1 disabled")
        << planted("0x15:0") << QStringList {"eeprom", "read", "0"} << 0
        << QStringList {"15  0000  LAS1BA bits 15:0", disabled} << "";
    QTest::newRow("eeprom read, blank")
        << fitting("blank") << QStringList {"eeprom", "read", "0"} << 0
        << QStringList {"00  FFFF  device ID", "3F  FFFF  not loaded",
               "  - the EEPROM is blank (every word FFFF): the chip loads nothing from it at "
               "reset, the registers keep their defaults and the card has no region 3; write the "
               "card's image (tarnwellctl eeprom write)"}
        << "";
    QTest::newRow("eeprom read, absent")
        << fitting("absent") << QStringList {"eeprom", "read", "0"} << 1
        << QStringList {"EEPROM: none answers; the registers hold the chip's defaults"}
        << "tarnwellctl: no serial EEPROM answers (the bit before the data reads 1): none is "
           "fitted, or its pins do not reach it";
    QTest::newRow("eeprom read, corrupt")
        << fitting("corrupt") << QStringList {"eeprom", "read", "0"} << 0 << QStringList {disabled}
        << "";
    QTest::newRow("eeprom write, absent")
        << fitting("absent") << QStringList {"eeprom", "write", "--yes", "0", "@IMAGE@"} << 1
        << QStringList {}
        << "no serial EEPROM answers (the bit before the data reads 1): none is fitted, or its "
           "pins do not reach it; nothing written";
}

void TestCtlBridgeOnSim::eepromFaultsAreFound()
{
    QFETCH(Environment, settings);
    QFETCH(QStringList, command);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, err);

    QTemporaryDir work;
    QStringList image(64, "0");
    image[0] = "9050";
    image[1] = "10B5";
    QVERIFY(writeText(work.filePath("image.txt"), imageOf(image)));
    command.replaceInStrings("@IMAGE@", "image.txt");
    const CtlRun run = runCtl(command, simCards(settings), work.path());
    QCOMPARE(run.status, status);
    const QStringList out = run.outLines();
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + "\nnot in\n" + out.join('\n')));
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(run.err.contains(err.toUtf8()), run.err.constData());
    QCOMPARE(QDir(work.path()).entryList({"eeprom-*.txt"}, QDir::Files), QStringList());
}

void TestCtlBridgeOnSim::irqSeesTheSoftwareInterruptAndAStuckOne_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("results"); // software, LINTi1, LINTi2 (none when stuck)

    QTest::newRow("sound card") << simCards() << 0 << QStringList {"seen", "none", "none"};
    QTest::newRow("stuck interrupt")
        << simCards({{"VORDA_SIM_INTERRUPT_STUCK", "1"}}) << 1 << QStringList {"stuck"};
}

// INTCSR as found, each check's result, INTCSR put back as found.
void TestCtlBridgeOnSim::irqSeesTheSoftwareInterruptAndAStuckOne()
{
    QFETCH(Environment, environment);
    QFETCH(int, status);
    QFETCH(QStringList, results);

    const CtlRun run = runCtl({"irq", "--json", "--timeout", "50", "0"}, environment);
    QCOMPARE(run.status, status);
    const QList<QJsonObject> lines = run.jsonLines();
    QCOMPARE(lines.size(), results.size() + 2);
    QCOMPARE(lines.first().value("check").toString(), QString("as found"));
    QCOMPARE(lines.first().value("intcsr").toInt(), 0);
    QVERIFY(lines.first().value("text").toString().contains("the PCI interrupt is DISABLED"));
    const QStringList checks {"software interrupt", "LINTi1", "LINTi2"};
    for (int i = 0; i < results.size(); ++i) {
        QCOMPARE(lines[i + 1].value("check").toString(), checks[i]);
        QCOMPARE(lines[i + 1].value("result").toString(), results[i]);
    }
    QCOMPARE(lines.last().value("check").toString(), QString("restore"));
    QCOMPARE(lines.last().value("restored").toBool(), true);

    const CtlRun text = runCtl({"irq", "--timeout", "50", "0"}, environment);
    QCOMPARE(text.status, status);
    QCOMPARE(text.outLines().last(), QString("INTCSR put back as found (0000)"));
    if (results.first() == "stuck")
        QVERIFY(text.outLines().contains(
            "software interrupt: STUCK: INTA# stays asserted with every source in INTCSR off; the "
            "card holds the interrupt line, and a driver on it would see one interrupt after "
            "another"));
}

// Only the five functions: the registers come as 16-bit words (every read of
// this library gives 1234), and irq says what it needs.
void TestCtlBridgeOnSim::fiveFunctionsReadRegisterWordsButCannotWait()
{
    const Environment five {{"LD_LIBRARY_PATH", m_fiveFunctionsFolder}};
    const CtlRun regs = runCtl({"regs", "0"}, five);
    QCOMPARE(regs.status, 0);
    QVERIFY(regs.outLines().contains(
        "INTCSR  12341234  LINTi1 disabled, active low, active, level, LINTi2 disabled, active "
        "high, active, edge, PCI interrupt disabled, no software interrupt, ISA mode"));
    const CtlRun irq = runCtl({"irq", "0"}, five);
    QCOMPARE(irq.status, 1);
    QVERIFY2(
        irq.err.contains("PLX9052_WaitInterrupt, which this library lacks"), irq.err.constData());
}

QTEST_APPLESS_MAIN(TestCtlBridgeOnSim)
#include "tst_ctlbridgeonsim.moc"
