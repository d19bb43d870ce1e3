// The reason told when a VFIO group node refuses the user: withheld by the
// udev rule for a device of the group that is not a card (named), not yet
// given, or given to plxcard and wanting membership.
#include "groupnodeaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A device of the group's `devices` folder.
struct GroupDevice
{
    const char *address;
    const char *vendor, *device, *pciClass;
    const char *driver; // nullptr: none
};

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class TestGroupNodeAccess : public QObject
{
    Q_OBJECT
private slots:
    void reasonSaysWhyTheNodeRefused_data();
    void reasonSaysWhyTheNodeRefused();
};

void TestGroupNodeAccess::reasonSaysWhyTheNodeRefused_data()
{
    QTest::addColumn<bool>("nodeGiven"); // the node's group is plxcard, with read and write
    QTest::addColumn<bool>("groupExists");
    QTest::addColumn<bool>("member");
    // Devices beside the card and the bridge: "network", "disk", "card".
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("reason");

    const QString guide = QStringLiteral(
        "(see /usr/share/doc/tarnwell/administration.md, \"Cards bound to vfio-pci\")");
    const QString withheld = "the udev rule withholds the node from the group plxcard, since the "
                             "group also holds 0000:01:02.0 (8086:100e, e1000), which is not a "
                             "card and would be reached through the node too; put the card in a "
                             "slot with an IOMMU group of its own, or take that device out "
        + guide;
    const QStringList network {QStringLiteral("network")};
    QTest::newRow("withheld for a network card") << false << true << true << network << withheld;
    QTest::newRow("withheld for a network card, user not a member")
        << false << true << false << network << withheld;
    QTest::newRow("withheld for a network card and a disk")
        << false << true << true << QStringList {"network", "disk"}
        << "the udev rule withholds the node from the group plxcard, since the group also holds "
           "0000:01:02.0 (8086:100e, e1000), 0000:01:03.0 (1b36:0010), which are not cards and "
           "would be reached through the node too; put the card in a slot with an IOMMU group of "
           "its own, or take those devices out "
            + guide;
    QTest::newRow("given, user not a member")
        << true << true << false << QStringList()
        << "the node is open to the group plxcard, which this user is not in: become a member "
           "(sudo adduser $USER plxcard), then log in anew "
            + guide;
    QTest::newRow("given, user a member")
        << true << true << true << QStringList()
        << QStringLiteral("the node is open to the group plxcard, and this process is in it: "
                          "something else refuses it (an ACL on the node, or a security module; "
                          "see the kernel's log)");
    const QString notGiven = "the udev rule has not given the node to the group plxcard: check "
                             "that 71-tarnwell-vfio.rules is installed and run sudo udevadm "
                             "trigger --subsystem-match=vfio "
        + guide;
    QTest::newRow("not given, only the card in the group")
        << false << true << true << QStringList() << notGiven;
    QTest::newRow("not given, a second card in the group: it withholds nothing")
        << false << true << true << QStringList {"card"} << notGiven;
    QTest::newRow("no group plxcard")
        << false << false << false << QStringList()
        << "the group plxcard, which the udev rule gives the node to, does not exist: install "
           "the package, or make the group and the rules as the guide says "
            + guide;
}

void TestGroupNodeAccess::reasonSaysWhyTheNodeRefused()
{
    QFETCH(bool, nodeGiven);
    QFETCH(bool, groupExists);
    QFETCH(bool, member);
    QFETCH(QStringList, others);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The card, the PCIe-to-PCI bridge above it, and maybe a network card.
    std::vector<GroupDevice> devices = {{"0000:01:01.0", "0x10b5", "0x9050", "0x068000", nullptr},
        {"0000:00:1e.0", "0x8086", "0x244e", "0x060400", nullptr}};
    if (others.contains(QLatin1String("network")))
        devices.push_back({"0000:01:02.0", "0x8086", "0x100e", "0x020000", "e1000"});
    if (others.contains(QLatin1String("disk")))
        devices.push_back({"0000:01:03.0", "0x1b36", "0x0010", "0x010802", nullptr});
    if (others.contains(QLatin1String("card")))
        devices.push_back({"0000:01:04.0", "0x10b5", "0x9050", "0x068000", "vfio-pci"});
    const QString groupDevices = root.filePath(QStringLiteral("iommu_groups/2/devices"));
    QVERIFY(QDir().mkpath(groupDevices));
    for (const GroupDevice &device : devices) {
        const QString folder = root.filePath(QStringLiteral("devices/") + device.address);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/vendor", QByteArray(device.vendor) + '\n'));
        QVERIFY(writeFile(folder + "/device", QByteArray(device.device) + '\n'));
        QVERIFY(writeFile(folder + "/class", QByteArray(device.pciClass) + '\n'));
        if (device.driver) {
            const QString driver = root.filePath(QStringLiteral("drivers/") + device.driver);
            QVERIFY(QDir().mkpath(driver));
            QVERIFY(QFile::link(driver, folder + "/driver"));
        }
        QVERIFY(QFile::link(folder, groupDevices + '/' + device.address));
    }
    // The card group is this process's own group, so that the node can be
    // given to it without root.
    const QString node = root.filePath(QStringLiteral("2"));
    QVERIFY(writeFile(node, {}));
    QCOMPARE(::chmod(node.toLocal8Bit().constData(), nodeGiven ? 0660 : 0600), 0);
    CardGroup cardGroup;
    if (groupExists)
        cardGroup.id = getegid();
    cardGroup.processIsMember = member;

    QCOMPARE(QString::fromStdString(refusedGroupNodeReason(
                 "0000:01:01.0", node.toStdString(), groupDevices.toStdString(), cardGroup)),
        reason);
}

QTEST_APPLESS_MAIN(TestGroupNodeAccess)
#include "tst_groupnodeaccess.moc"
