// The reason told for a region the card shows no BAR for: a BAR the card
// lacks, or one the kernel could not place, told apart by the card's base
// address register, with the kernel's own message where its log holds one.
#include "deviceidentity.h"
#include "fixturetree.h"
#include "missingbar.h"

#include <QFile>
#include <QTest>

namespace {

const QString kAddress = QStringLiteral("0000:03:00.0");

const QByteArray kOldKernel
    = "6,412,301234,-;pci 0000:03:00.0: BAR 3: no space for [io  size 0x0020]\n"
      " SUBSYSTEM=pci\n"
      " DEVICE=+pci:0000:03:00.0\n"
      "6,413,301240,-;pci 0000:03:00.0: BAR 3: failed to assign [io  size 0x0020]\n";
const QByteArray kNewKernel
    = "6,500,1000,-;pci 0000:03:00.0: BAR 3 [io  size 0x0020]: can't assign; no space\n"
      "6,501,1001,-;pci 0000:03:00.0: BAR 3 [io  size 0x0020]: failed to assign\n";
const QByteArray kFailedOnly
    = "6,501,1001,-;pci 0000:03:00.0: BAR 3 [io  size 0x0020]: failed to assign\n";
// Messages of the same BAR number of another device, another BAR of this one.
const QByteArray kOthers = "6,1,1,-;pci 0000:03:00.1: BAR 3: no space for [io  size 0x0020]\n"
                           "6,2,2,-;pci 0000:03:00.0: BAR 2: no space for [mem size 0x00001000]\n"
                           "6,3,3,-;pci 0000:03:00.0: BAR 3: assigned [io  0xc000-0xc01f]\n";

} // namespace

class TestMissingBar : public QObject
{
    Q_OBJECT
private slots:
    void reasonTellsAnUnplacedBarFromAMissingOne_data();
    void reasonTellsAnUnplacedBarFromAMissingOne();
};

void TestMissingBar::reasonTellsAnUnplacedBarFromAMissingOne_data()
{
    QTest::addColumn<quint32>("barRegister"); // BAR 3's base address register
    QTest::addColumn<QByteArray>("log"); // the kernel's log, or none to be read
    QTest::addColumn<QString>("reason");

    const QString device = kAddress + QStringLiteral(": ");
    const QString unplacedIo = device
        + "the kernel could not place BAR 3 (I/O) of the card: the card has it, but no address "
          "was given to it (%1); boot with pci=realloc, or move the card to another slot or take "
          "out other cards so that I/O space is left for it";
    const QString noBar = device + QStringLiteral("the card has no BAR 3");
    // The line that says why, though another follows it.
    QTest::newRow("I/O BAR, the log of a kernel before 6.8")
        << 0x1u << kOthers + kOldKernel
        << unplacedIo.arg(
               "the kernel's log: \"pci 0000:03:00.0: BAR 3: no space for [io  size 0x0020]\"");
    QTest::newRow("I/O BAR at a firmware's address, the log of a later kernel")
        << 0xc001u << kNewKernel + kOthers
        << unplacedIo.arg(
               "the kernel's log: \"pci 0000:03:00.0: BAR 3 [io  size 0x0020]: can't assign; no "
               "space\"");
    QTest::newRow("I/O BAR, the log telling only the failure")
        << 0x1u << kFailedOnly
        << unplacedIo.arg(
               "the kernel's log: \"pci 0000:03:00.0: BAR 3 [io  size 0x0020]: failed to assign\"");
    QTest::newRow("I/O BAR, no word of it in the log")
        << 0x1u << kOthers << unplacedIo.arg("see the kernel's log: sudo dmesg | grep " + kAddress);
    QTest::newRow("I/O BAR, the log not to be read")
        << 0x1u << QByteArray()
        << unplacedIo.arg("see the kernel's log: sudo dmesg | grep " + kAddress);
    QTest::newRow("memory BAR at a firmware's address") << 0xfebe0000u << QByteArray()
                                                        << device
            + "the kernel could not place BAR 3 (memory) of the card: the card has it, but no "
              "address was given to it (see the kernel's log: sudo dmesg | grep "
            + kAddress
            + "); boot with pci=realloc, or move the card to another slot or take out other cards "
              "so that memory space is left for it";
    QTest::newRow("no BAR: the register all zeros") << 0x0u << kOldKernel << noBar;
    QTest::newRow("no BAR: a memory register with no address") << 0x8u << kOldKernel << noBar;
}

void TestMissingBar::reasonTellsAnUnplacedBarFromAMissingOne()
{
    QFETCH(quint32, barRegister);
    QFETCH(QByteArray, log);
    QFETCH(QString, reason);

    FixtureTree tree;
    tree.addDevice(kAddress, 0x10b5, 0x9050,
        {{0, FixtureBarKind::Memory, 0xfebf0000, 0x80}, {3, FixtureBarKind::Io, 0, 0}});
    QVERIFY(tree.isValid());
    QFile config(tree.devicePath(kAddress) + QStringLiteral("/config"));
    QVERIFY(config.open(QIODevice::ReadWrite));
    QVERIFY(config.seek(0x1C));
    const char bytes[4] = {char(barRegister), char(barRegister >> 8), char(barRegister >> 16),
        char(barRegister >> 24)};
    QCOMPARE(config.write(bytes, 4), qint64(4));
    config.close();
    const QString logPath = tree.rootFolder() + QStringLiteral("/kmsg");
    if (!log.isNull()) {
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(log), qint64(log.size()));
    }

    int error = 0;
    const std::optional<DeviceIdentity> identity = DeviceIdentity::open(
        (tree.devicePath(kAddress) + QStringLiteral("/config")).toStdString(), error);
    QVERIFY(identity);
    QCOMPARE(QString::fromStdString(
                 missingBarReason(kAddress.toStdString(), *identity, 3, logPath.toStdString())),
        reason);
}

QTEST_APPLESS_MAIN(TestMissingBar)
#include "tst_missingbar.moc"
