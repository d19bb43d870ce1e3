// Finding cards: which entries of the device folder count, and their order.
#include "fixturetree.h"
#include "idfile.h"
#include "stderrcapture.h"
#include "sysfsbus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

class TestSysfsBus : public QObject
{
    Q_OBJECT

private slots:
    void findsDevicesWithTheGivenIdsInAddressOrder_data();
    void findsDevicesWithTheGivenIdsInAddressOrder();
    void missingFolderGivesNoneAndSaysWhy();
    void idFilesAreReadOneWay_data();
    void idFilesAreReadOneWay();
};

void TestSysfsBus::findsDevicesWithTheGivenIdsInAddressOrder_data()
{
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<QStringList>("expected");

    // Numeric order, not name order: the five-digit domain comes last.
    QTest::newRow("PLX 9052, by domain, bus, device, function")
        << 0x10b5 << 0x9050
        << QStringList {"0000:01:00.0", "0000:01:00.1", "0000:01:1f.0", "0000:03:00.0",
               "ffff:00:00.0", "10000:00:00.0"};
    QTest::newRow("other vendor and device") << 0x8086 << 0x1234 << QStringList {"0000:02:00.0"};
    QTest::newRow("same vendor, other device") << 0x10b5 << 0x9054 << QStringList {"0000:04:00.0"};
    QTest::newRow("same device, other vendor") << 0x1234 << 0x9050 << QStringList {"0000:05:00.0"};
    QTest::newRow("no such IDs") << 0x1234 << 0x5678 << QStringList {};
}

void TestSysfsBus::findsDevicesWithTheGivenIdsInAddressOrder()
{
    QFETCH(int, vendorId);
    QFETCH(int, deviceId);
    QFETCH(QStringList, expected);

    FixtureTree tree;
    for (const char *address : {"0000:03:00.0", "10000:00:00.0", "0000:01:1f.0", "ffff:00:00.0",
             "0000:01:00.1", "0000:01:00.0"})
        tree.addPlxCard(QString::fromLatin1(address));
    tree.addDevice("0000:02:00.0", 0x8086, 0x1234, {});
    tree.addDevice("0000:04:00.0", 0x10b5, 0x9054, {});
    tree.addDevice("0000:05:00.0", 0x1234, 0x9050, {});
    // Stray entries with the PLX IDs whose names are not PCI addresses.
    for (const char *name : {"not-a-device", "0000:06:00", "0000:07:20.0", "0000:08:00.8",
             "000:09:00.0", "0000:0a:00.0x"})
        tree.addStrayEntry(QString::fromLatin1(name));
    QVERIFY(tree.isValid());

    const SysfsBus bus(tree.deviceFolder().toStdString());
    QStringList found;
    for (const PciDeviceEntry &device : bus.devices(vendorId, deviceId)) {
        found << QString::fromStdString(device.name);
        QCOMPARE(QString::fromStdString(device.folder.string()), tree.devicePath(found.last()));
    }
    QCOMPARE(found, expected);
}

void TestSysfsBus::missingFolderGivesNoneAndSaysWhy()
{
    FixtureTree tree;
    const QString folder = tree.deviceFolder() + QStringLiteral("/absent");
    StderrCapture capture;

    QVERIFY(SysfsBus(folder.toStdString()).devices(0x10b5, 0x9050).empty());
    QCOMPARE(capture.text(),
        QStringLiteral("libvorda: cannot read %1: No such file or directory\n")
            .arg(folder)
            .toLatin1());
}

// The one reading of an ID file (vendor, device, the subsystem's, revision) that counting,
// describing and the group node's reasons share.
void TestSysfsBus::idFilesAreReadOneWay_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("id"); // -1: none
    QTest::newRow("as the kernel writes it") << QByteArray("0x10b5\n") << 0x10b5;
    QTest::newRow("capitals, no newline") << QByteArray("0X9050") << 0x9050;
    QTest::newRow("without 0x") << QByteArray("10b5\n") << 0x10b5;
    QTest::newRow("the largest") << QByteArray("0xffff\n") << 0xffff;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("not hexadecimal") << QByteArray("0xzz\n") << -1;
    QTest::newRow("more than 16 bits") << QByteArray("0x10000\n") << -1;
    QTest::newRow("negative") << QByteArray("-0x1\n") << -1;
    QTest::newRow("more after the number") << QByteArray("0x10b5 0x9050\n") << -1;
}

void TestSysfsBus::idFilesAreReadOneWay()
{
    QFETCH(QByteArray, text);
    QFETCH(int, id);
    QTemporaryDir folder;
    QFile file(folder.filePath("vendor"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    int error = -1;
    const std::optional<uint16_t> read = readIdFile(file.fileName().toStdString(), error);
    QCOMPARE(error, 0);
    QCOMPARE(read ? int(*read) : -1, id);

    QVERIFY(!readIdFile(folder.filePath("absent").toStdString(), error));
    QCOMPARE(error, ENOENT);
}

QTEST_APPLESS_MAIN(TestSysfsBus)
#include "tst_sysfsbus.moc"
