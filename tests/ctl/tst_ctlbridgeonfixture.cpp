// The built tarnwellctl's bridge commands on the real card library over a
// fixture tree whose BAR 0 and BAR 1 files hold a bridge's registers: regs
// decodes what the file holds, through region 1 where region 0 answers
// nothing; irq through resource files says why it cannot; the refusals of a
// write to the registers and of an EEPROM image come before anything is
// written.
#include "ctlrun.h"
#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCard = "0000:02:00.0";

struct Register
{
    int offset;
    quint32 value;
};

// The registers of a sound card: local space 1 256 bytes of 16-bit memory,
// enabled; LINTi1 and the PCI interrupt enabled; loaded from the EEPROM.
const QList<Register> kSound {{0x04, 0x0FFFFF00}, {0x18, 0x00000001}, {0x2C, 0x00400000},
    {0x4C, 0x00000041}, {0x50, 0x10000000}};

QString soundImageText(quint16 deviceId)
{
    QString text = QString("%1\n10B5\n").arg(deviceId, 4, 16, QChar('0'));
    for (int word = 2; word < 64; ++word)
        text += "0\n";
    return text;
}

} // namespace

class TestCtlBridgeOnFixture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void regsDecodesTheRegisters_data();
    void regsDecodesTheRegisters();
    void regsGivesAJsonLineEach();
    void regsTurnsToRegionOneWhereRegionZeroAnswersNothing();
    void irqThroughResourceFilesSaysWhyNot();
    void writeToTheRegistersNeedsYes_data();
    void writeToTheRegistersNeedsYes();
    void eepromWriteRefusesBeforeWriting_data();
    void eepromWriteRefusesBeforeWriting();

private:
    void putRegisters(int bar, const QList<Register> &registers, char fill = 0);
    QMap<QString, QString> environment() const
    {
        return {
            {"LD_LIBRARY_PATH", REAL_LIBRARY_DIR}, {"VORDA_SYSFS_ROOT", m_tree->deviceFolder()}};
    }

    std::unique_ptr<FixtureTree> m_tree;
};

void TestCtlBridgeOnFixture::init()
{
    m_tree = std::make_unique<FixtureTree>();
    m_tree->addPlxCard(kCard, FixtureBarKind::Memory);
    QVERIFY(m_tree->isValid());
    putRegisters(0, kSound);
    putRegisters(1, kSound);
}

void TestCtlBridgeOnFixture::putRegisters(int bar, const QList<Register> &registers, char fill)
{
    QFile file(m_tree->resourcePath(kCard, bar));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(m_tree->filePosition(kCard, bar, 0)));
    QVERIFY(file.write(QByteArray(0x80, fill)) == 0x80);
    for (const Register &reg : registers) {
        QVERIFY(file.seek(m_tree->filePosition(kCard, bar, reg.offset)));
        const char bytes[4]
            = {char(reg.value), char(reg.value >> 8), char(reg.value >> 16), char(reg.value >> 24)};
        QVERIFY(file.write(bytes, 4) == 4);
    }
}

void TestCtlBridgeOnFixture::regsDecodesTheRegisters_data()
{
    QTest::addColumn<QList<Register>>("changes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("sound card") << QList<Register>()
                                << QStringList {"registers read through region 0 (memory):",
                                       "LAS1BA  00000001  enabled, local base 00000000",
                                       "local space 1 (region 3): enabled, memory, 256 bytes, "
                                       "local base 00000000, 16-bit bus, little-endian, "
                                       "no prefetch",
                                       "findings: none"};
    QTest::newRow("local space 1 disabled")
        << QList<Register> {{0x18, 0}}
        << QStringList {"findings:",
               "  - local space 1 (region 3) is disabled (LAS1BA bit 0 is 0): every read of "
               "region 3 gives FFFF and every write there is lost"};
    QTest::newRow("8-bit bus") << QList<Register> {{0x2C, 0}}
                               << QStringList {"LAS1BRD 00000000  no burst, READY# input off, "
                                               "BTERM# input off, no prefetch, prefetch count "
                                               "off, NRAD 0, NRDD 0, NXDA 0, NWAD 0, NWDD 0, "
                                               "8-bit bus, little-endian, "
                                               "read strobe delay 0, write strobe delay 0, "
                                               "write hold 0"};
    QTest::newRow("chip defaults")
        << QList<Register> {{0x04, 0}, {0x18, 0}, {0x2C, 0}, {0x4C, 0}, {0x50, 0}}
        << QStringList {"local space 1 (region 3): not used (range 0)",
               "  - the registers were not loaded from a serial EEPROM (CNTRL bit 28 is 0: none "
               "is fitted, or it is blank): they hold the chip's defaults, so local space 1 is "
               "not set up (tarnwellctl eeprom read tells which)"};
}

void TestCtlBridgeOnFixture::regsDecodesTheRegisters()
{
    QFETCH(QList<Register>, changes);
    QFETCH(QStringList, lines);
    putRegisters(0, kSound + changes);
    const CtlRun run = runCtl({"regs", "0"}, environment());
    QCOMPARE(run.status, 0);
    const QStringList out = run.outLines();
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + "\nnot in\n" + out.join('\n')));
}

// One line a register, one a local space, one a finding: each parses, and
// says the field that matters.
void TestCtlBridgeOnFixture::regsGivesAJsonLineEach()
{
    putRegisters(0, kSound + QList<Register> {{0x18, 0}});
    const CtlRun run = runCtl({"regs", "--json", "0"}, environment());
    QCOMPARE(run.status, 0);
    const QList<QJsonObject> lines = run.jsonLines();
    QCOMPARE(lines.size(), 21 + 4 + 1);
    QCOMPARE(lines[6].value("register").toString(), QString("LAS1BA"));
    QCOMPARE(lines[6].value("value").toInt(), 0);
    QCOMPARE(lines[6].value("fields").toObject().value("enable").toInt(), 0);
    QCOMPARE(lines[11].value("fields").toObject().value("width").toInt(), 1);
    QCOMPARE(lines[22].value("local_space").toInt(), 1);
    QCOMPARE(lines[22].value("enabled").toBool(), false);
    QCOMPARE(lines[22].value("size").toInt(), 256);
    QCOMPARE(lines[25].value("finding").toString(), QString("local-space-1-disabled"));
    QCOMPARE(lines[25].value("address").toString(), kCard);
}

void TestCtlBridgeOnFixture::regsTurnsToRegionOneWhereRegionZeroAnswersNothing()
{
    putRegisters(0, {}, char(0xFF));
    putRegisters(1, kSound + QList<Register> {{0x50, 0x10002000}});
    const CtlRun run = runCtl({"regs", "0"}, environment());
    QCOMPARE(run.status, 0);
    const QStringList out = run.outLines();
    QCOMPARE(out.value(0), QString("registers read through region 1 (I/O):"));
    QVERIFY(out.contains("  - region 0 does not decode the registers (CNTRL bits 13:12): they "
                         "answer in region 1, the I/O copy, alone"));
}

void TestCtlBridgeOnFixture::irqThroughResourceFilesSaysWhyNot()
{
    const CtlRun run = runCtl({"irq", "0"}, environment());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("the card's interrupt cannot be checked")
            && run.err.contains("resource files, which carry no interrupt to a program")
            && run.err.contains("bind it to vfio-pci"),
        run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestCtlBridgeOnFixture::writeToTheRegistersNeedsYes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("written");
    QTest::newRow("region 0 without --yes") << QStringList {"--region", "0"} << 2 << false;
    QTest::newRow("region 1 without --yes") << QStringList {"--region", "1"} << 2 << false;
    QTest::newRow("region 0 with --yes") << QStringList {"--region", "0", "--yes"} << 0 << true;
    QTest::newRow("region 3 needs none") << QStringList {} << 0 << true;
}

void TestCtlBridgeOnFixture::writeToTheRegistersNeedsYes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, written);
    const int bar = arguments.isEmpty() ? 3 : arguments[1].toInt();
    const QByteArray before = m_tree->fileBytes(kCard, bar);
    const CtlRun run = runCtl(
        QStringList {"write"} + arguments + QStringList {"0", "10", "BEEF"}, environment());
    QCOMPARE(run.status, status);
    QCOMPARE(m_tree->fileBytes(kCard, bar) != before, written);
    if (!written)
        QVERIFY2(run.err.contains("holds the bridge's own registers") && run.err.contains("--yes"),
            run.err.constData());
}

void TestCtlBridgeOnFixture::eepromWriteRefusesBeforeWriting_data()
{
    QTest::addColumn<quint16>("deviceId");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an image for the 9030") << quint16(0x9030) << QStringList {"--yes"}
                                           << "gives the IDs 10B5:9030, not the card's 10B5:9050";
    QTest::newRow("no --yes, no terminal")
        << quint16(0x9050) << QStringList {} << "give --yes to write without a terminal";
}

void TestCtlBridgeOnFixture::eepromWriteRefusesBeforeWriting()
{
    QFETCH(quint16, deviceId);
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString image = folder.filePath("image.txt");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(soundImageText(deviceId).toLatin1());
    file.close();
    const QByteArray before = m_tree->fileBytes(kCard, 0);
    const CtlRun run = runCtl(
        QStringList {"eeprom"} + options + QStringList {"write", "0", image}, environment());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(reason.toLatin1()), run.err.constData());
    QCOMPARE(m_tree->fileBytes(kCard, 0), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {"image.txt"});
}

QTEST_APPLESS_MAIN(TestCtlBridgeOnFixture)
#include "tst_ctlbridgeonfixture.moc"
