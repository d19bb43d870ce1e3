// The reasons told for a failed access, from what the kernel answered and
// what the device folder and the lockdown files show.
#include "accessfailure.h"
#include "bar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <tuple>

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
    QTest::addColumn<QByteArray>("commandLine"); // /proc/cmdline, or none
    QTest::addColumn<QByteArray>("secureBoot"); // the SecureBoot variable, or none
    QTest::addColumn<QString>("reason");

    const QByteArray integrity = "none [integrity] confidentiality\n";
    const QByteArray none = "[none] integrity confidentiality\n";
    const QString device = QStringLiteral("0000:00:03.0: ");
    // Under lockdown the way out is VFIO.
    const QString toVfio
        = QStringLiteral("; bind the card to vfio-pci to reach it (see "
                         "/usr/share/doc/tarnwell/administration.md, \"Cards bound to vfio-pci\")");
    const QByteArray booted = "BOOT_IMAGE=/vmlinuz ro quiet\n";
    const QByteArray bootedLocked = "BOOT_IMAGE=/vmlinuz ro lockdown=integrity quiet\n";
    const QByteArray secureBootOn("\x06\0\0\0\x01", 5);
    const QByteArray secureBootOff("\x06\0\0\0\0", 5);
    QTest::newRow("gone from the bus")
        << ENODEV << "" << QByteArray() << QByteArray() << QByteArray()
        << device + "the card is gone from the PCI bus (removed, or replaced by another)";
    QTest::newRow("refused under Secure Boot's lockdown")
        << EPERM << "" << integrity << booted << secureBootOn
        << device + "kernel lockdown (Secure Boot, lockdown=integrity) forbids writing BAR 3"
            + toVfio;
    QTest::newRow("refused under Secure Boot's lockdown, lockdown= given too")
        << EPERM << "" << QByteArray("none integrity [confidentiality]\n") << bootedLocked
        << secureBootOn
        << device + "kernel lockdown (Secure Boot, lockdown=confidentiality) forbids writing BAR 3"
            + toVfio;
    QTest::newRow("refused under lockdown= on the command line")
        << EPERM << "" << integrity << bootedLocked << secureBootOff
        << device
            + "kernel lockdown (lockdown=integrity on the kernel command line) forbids writing "
              "BAR 3"
            + toVfio;
    QTest::newRow("refused under lockdown= on the command line, no EFI")
        << EPERM << "" << integrity << bootedLocked << QByteArray()
        << device
            + "kernel lockdown (lockdown=integrity on the kernel command line) forbids writing "
              "BAR 3"
            + toVfio;
    QTest::newRow("refused under lockdown built into the kernel")
        << EPERM << "" << integrity << booted << QByteArray()
        << device
            + "kernel lockdown (lockdown=integrity, built into the kernel) forbids writing BAR 3"
            + toVfio;
    QTest::newRow("refused, no lockdown")
        << EPERM << "" << none << QByteArray() << QByteArray()
        << device + "writing BAR 3 failed: Operation not permitted";
    QTest::newRow("refused, lockdown not to be read")
        << EPERM << "" << QByteArray() << QByteArray() << QByteArray()
        << device + "writing BAR 3 failed: Operation not permitted";
    QTest::newRow("mapping refused, a driver holds the region")
        << EINVAL << "bus/pci/drivers/nvme" << none << QByteArray() << QByteArray()
        << device + "the driver nvme holds the card's region, so writing BAR 3 is refused";
    QTest::newRow("mapping refused, no driver")
        << EINVAL << "" << none << QByteArray() << QByteArray()
        << device + "writing BAR 3 failed: Invalid argument";
    QTest::newRow("mapping withdrawn by a driver")
        << kMappingWithdrawn << "bus/pci/drivers/nvme" << none << QByteArray() << QByteArray()
        << device + "the driver nvme holds the card's region, so writing BAR 3 is refused";
    QTest::newRow("mapping withdrawn, no driver")
        << kMappingWithdrawn << "" << none << QByteArray() << QByteArray()
        << device + "the kernel withdrew the card's mapping while writing BAR 3";
    QTest::newRow("gone, though a driver link is left")
        << ENODEV << "bus/pci/drivers/nvme" << integrity << QByteArray() << QByteArray()
        << device + "the card is gone from the PCI bus (removed, or replaced by another)";
    QTest::newRow("other errors: the system's text")
        << EIO << "" << none << QByteArray() << QByteArray()
        << device + "writing BAR 3 failed: Input/output error";
    QTest::newRow("short file") << kFileTooShort << "" << none << QByteArray() << QByteArray()
                                << device
            + "writing BAR 3 failed: the file is shorter than the BAR";
}

void TestAccessFailure::reasonNamesTheDeviceAndWhatHappened()
{
    QFETCH(int, error);
    QFETCH(QString, driver);
    QFETCH(QByteArray, lockdown);
    QFETCH(QByteArray, commandLine);
    QFETCH(QByteArray, secureBoot);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath("devices/0000:00:03.0");
    QVERIFY(QDir().mkpath(folder));
    if (!driver.isEmpty()) {
        QVERIFY(QDir().mkpath(root.filePath(driver)));
        QVERIFY(QFile::link(root.filePath(driver), folder + "/driver"));
    }
    LockdownFiles files;
    for (const auto &[path, name, contents] : {std::tuple {&files.lockdown, "lockdown", lockdown},
             {&files.commandLine, "cmdline", commandLine},
             {&files.secureBoot, "SecureBoot", secureBoot}}) {
        *path = root.filePath(name).toStdString();
        if (contents.isNull())
            continue;
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), qint64(contents.size()));
    }

    const std::string told
        = accessFailure("0000:00:03.0", folder.toStdString(), "writing BAR 3", error, files);
    QCOMPARE(QString::fromStdString(told), reason);
}

QTEST_APPLESS_MAIN(TestAccessFailure)
#include "tst_accessfailure.moc"
