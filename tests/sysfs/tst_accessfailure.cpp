// The reasons told for a failed access, from what the kernel answered and
// what the device folder and the lockdown file show.
#include "accessfailure.h"
#include "bar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

class TestAccessFailure : public QObject
{
    Q_OBJECT

private slots:
    void reasonNamesTheDeviceAndWhatHappened_data();
    void reasonNamesTheDeviceAndWhatHappened();
};

void TestAccessFailure::reasonNamesTheDeviceAndWhatHappened_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("driver"); // the driver link's target folder, or none
    QTest::addColumn<QByteArray>("lockdown"); // the lockdown file, or none
    QTest::addColumn<QString>("reason");

    const QByteArray integrity = "none [integrity] confidentiality\n";
    const QByteArray none = "[none] integrity confidentiality\n";
    const QString device = QStringLiteral("0000:00:03.0: ");
    // Under lockdown the way out is VFIO.
    const QString toVfio
        = QStringLiteral("; bind the card to vfio-pci to reach it (see README, \"Cards bound to "
                         "vfio-pci\")");
    QTest::newRow("gone from the bus")
        << ENODEV << "" << QByteArray()
        << device + "the card is gone from the PCI bus (removed, or replaced by another)";
    QTest::newRow("refused under lockdown integrity") << EPERM << "" << integrity
                                                      << device
            + "kernel lockdown (Secure Boot, lockdown=integrity) forbids writing BAR 3" + toVfio;
    QTest::newRow("refused under lockdown confidentiality")
        << EPERM << "" << QByteArray("none integrity [confidentiality]\n")
        << device + "kernel lockdown (Secure Boot, lockdown=confidentiality) forbids writing BAR 3"
            + toVfio;
    QTest::newRow("refused, no lockdown")
        << EPERM << "" << none << device + "writing BAR 3 failed: Operation not permitted";
    QTest::newRow("refused, lockdown not to be read")
        << EPERM << "" << QByteArray() << device + "writing BAR 3 failed: Operation not permitted";
    QTest::newRow("mapping refused, a driver holds the region")
        << EINVAL << "bus/pci/drivers/nvme" << none
        << device + "the driver nvme holds the card's region, so writing BAR 3 is refused";
    QTest::newRow("mapping refused, no driver")
        << EINVAL << "" << none << device + "writing BAR 3 failed: Invalid argument";
    QTest::newRow("mapping withdrawn by a driver")
        << kMappingWithdrawn << "bus/pci/drivers/nvme" << none
        << device + "the driver nvme holds the card's region, so writing BAR 3 is refused";
    QTest::newRow("mapping withdrawn, no driver")
        << kMappingWithdrawn << "" << none
        << device + "the kernel withdrew the card's mapping while writing BAR 3";
    QTest::newRow("gone, though a driver link is left")
        << ENODEV << "bus/pci/drivers/nvme" << integrity
        << device + "the card is gone from the PCI bus (removed, or replaced by another)";
    QTest::newRow("other errors: the system's text")
        << EIO << "" << none << device + "writing BAR 3 failed: Input/output error";
    QTest::newRow("short file") << kFileTooShort << "" << none
                                << device
            + "writing BAR 3 failed: the file is shorter than the BAR";
}

void TestAccessFailure::reasonNamesTheDeviceAndWhatHappened()
{
    QFETCH(int, error);
    QFETCH(QString, driver);
    QFETCH(QByteArray, lockdown);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath("devices/0000:00:03.0");
    QVERIFY(QDir().mkpath(folder));
    if (!driver.isEmpty()) {
        QVERIFY(QDir().mkpath(root.filePath(driver)));
        QVERIFY(QFile::link(root.filePath(driver), folder + "/driver"));
    }
    const QString lockdownFile = root.filePath("lockdown");
    if (!lockdown.isNull()) {
        QFile file(lockdownFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lockdown);
    }

    const std::string told = accessFailure(
        "0000:00:03.0", folder.toStdString(), "writing BAR 3", error, lockdownFile.toStdString());
    QCOMPARE(QString::fromStdString(told), reason);
}

QTEST_APPLESS_MAIN(TestAccessFailure)
#include "tst_accessfailure.moc"
