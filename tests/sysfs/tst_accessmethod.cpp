// Which way a card is reached: through VFIO when it is bound to vfio-pci and
// VFIO is there, through its resource files otherwise, so that a machine or a
// tree without /dev/vfio keeps working as before; a card set for vfio-pci
// that no driver holds fails, saying why.
#include "fixturetree.h"
#include "methodtable.h"
#include "stderrcapture.h"
#include "vfiomethod.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <vector>

namespace {

// Each tree in this file holds one card at this address, and the expected messages are built from
// it, so changing it here changes both sides of the comparisons together.
const QString kAddress = QStringLiteral("0000:03:00.0");

// The library's table, its VFIO row looking for the nodes in vfioFolder.
std::vector<AccessMethod> methodsWithVfioIn(const QString &vfioFolder)
{
    // The copy leaves the library's own table alone, and the row is replaced in place, so the rows
    // keep the library's order. A table with no row named vfio comes back as it was, without
    // complaint.
    std::vector<AccessMethod> methods(accessMethods().begin(), accessMethods().end());
    for (AccessMethod &method : methods)
        if (method.name == "vfio")
            method = vfioMethod(vfioFolder.toStdString());
    return methods;
}

// WriteOnly creates the file or empties an existing one, so the attribute ends up holding just
// contents. The QFile closes on return, which flushes its buffer before the caller opens the card.
bool writeAttribute(const FixtureTree &tree, const QString &name, const QByteArray &contents)
{
    QFile file(tree.devicePath(kAddress) + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, so a pair has to be renamed together.
class TestAccessMethod : public QObject
{
    Q_OBJECT

private slots:
    void methodFollowsTheDriverAndVfio_data();
    void methodFollowsTheDriverAndVfio();
    void cardOpensThroughItsResourceFilesWithoutVfio_data();
    void cardOpensThroughItsResourceFilesWithoutVfio();
    void vfioCardWithoutIommuGroupFailsAndSaysWhatToDo();
    void cardSetForVfioThatNoDriverHoldsSaysWhy_data();
    void cardSetForVfioThatNoDriverHoldsSaysWhy();
    void containerThatIsNoVfioContainerSaysSo();
    void cardNoMethodClaimsOpensNotAndSaysSo();
};

void TestAccessMethod::methodFollowsTheDriverAndVfio_data()
{
    QTest::addColumn<QString>("driver"); // empty: bound to none
    QTest::addColumn<bool>("withContainer"); // /dev/vfio/vfio there
    // A null array stands for no attribute; the test asks isNull(), so an empty but non-null value
    // would still be written as an empty file.
    QTest::addColumn<QByteArray>("override"); // driver_override, or none
    QTest::addColumn<QString>("method");

    const QString files = QStringLiteral("resource files");
    QTest::newRow("no driver, no /dev/vfio") << QString() << false << QByteArray() << files;
    QTest::newRow("another driver, no /dev/vfio")
        << QStringLiteral("plx9052_serial") << false << QByteArray() << files;
    // Being bound to vfio-pci is not enough: without the container node the card falls back to its
    // files.
    QTest::newRow("vfio-pci, no /dev/vfio")
        << QStringLiteral("vfio-pci") << false << QByteArray() << files;
    QTest::newRow("no driver, /dev/vfio there") << QString() << true << QByteArray() << files;
    QTest::newRow("another driver, /dev/vfio there")
        << QStringLiteral("plx9052_serial") << true << QByteArray() << files;
    // The driver's name has to be compared whole; a prefix match would send this card to VFIO.
    QTest::newRow("a driver whose name begins like vfio-pci, /dev/vfio there")
        << QStringLiteral("vfio-pci-core") << true << QByteArray() << files;
    QTest::newRow("vfio-pci, /dev/vfio there")
        << QStringLiteral("vfio-pci") << true << QByteArray() << QStringLiteral("vfio");
    // The newline is part of the value as sysfs shows it, so a comparison that does not strip it
    // would miss the match.
    const QByteArray setForVfio = "vfio-pci\n";
    // The container is absent here and vfio is still chosen, unlike the row for a card bound to
    // vfio-pci. The vfio method can then explain why the card is out of reach, where a fallback
    // would hide the setting.
    QTest::newRow("set for vfio-pci, no driver, no /dev/vfio")
        << QString() << false << setForVfio << QStringLiteral("vfio");
    // The driver that holds the card now outweighs the one it is set for.
    QTest::newRow("set for vfio-pci, bound to another driver")
        << QStringLiteral("plx9052_serial") << true << setForVfio << files;
    // An unset override reads as this text, which must not be taken for the name of a driver.
    QTest::newRow("set for none, as the kernel shows it")
        << QString() << true << QByteArray("(null)\n") << files;
}

void TestAccessMethod::methodFollowsTheDriverAndVfio()
{
    QFETCH(QString, driver);
    QFETCH(bool, withContainer);
    QFETCH(QByteArray, override);
    QFETCH(QString, method);

    FixtureTree tree;
    tree.addPlxCard(kAddress);
    if (!driver.isEmpty())
        tree.bindDriver(kAddress, driver);
    const QString vfio = tree.vfioFolder(withContainer);
    QVERIFY(tree.isValid());
    // Written only after isValid(), since the card's folder has to be there for the file to be
    // created in it.
    if (!override.isNull())
        QVERIFY(writeAttribute(tree, QStringLiteral("driver_override"), override));

    // The table gets a name because methodFor returns a pointer to a row; with a temporary table
    // that row could be gone by the time its name is compared.
    const std::vector<AccessMethod> methods = methodsWithVfioIn(vfio);
    const AccessMethod *chosen = methodFor(tree.devicePath(kAddress).toStdString(), methods);
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(chosen->name), method);
}

void TestAccessMethod::cardOpensThroughItsResourceFilesWithoutVfio_data()
{
    QTest::addColumn<QString>("driver");

    QTest::newRow("no driver") << QString();
    QTest::newRow("vfio-pci") << QStringLiteral("vfio-pci");
}

void TestAccessMethod::cardOpensThroughItsResourceFilesWithoutVfio()
{
    QFETCH(QString, driver);

    FixtureTree tree;
    const FixtureBar space1 = tree.addPlxCard(kAddress);
    if (!driver.isEmpty())
        tree.bindDriver(kAddress, driver);
    // With no container both rows, even the one bound to vfio-pci, have to end at the resource
    // files.
    const QString vfio = tree.vfioFolder(false);
    QVERIFY(tree.isValid());

    const std::unique_ptr<Card> card
        = openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio));
    QVERIFY(card);
    // The card is asked for offset 0x10 of the BAR, while the pattern is computed from the place
    // in the file, so the offset is first turned into a file position.
    const qint64 position = tree.filePosition(kAddress, space1.index, 0x10);
    QCOMPARE(card->readWord(3, 0x10), FixtureTree::patternWord(kAddress, 3, position));
}

void TestAccessMethod::vfioCardWithoutIommuGroupFailsAndSaysWhatToDo()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    tree.bindDriver(kAddress, QStringLiteral("vfio-pci"));
    // Driver and container together select the vfio method; the tree gets no iommu_group link, and
    // that is what makes the open fail.
    const QString vfio = tree.vfioFolder(true);
    QVERIFY(tree.isValid());

    StderrCapture capture;
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio)));
    const QByteArray reason = capture.text();
    QVERIFY2(reason.startsWith("libvorda: " + kAddress.toLatin1() + ": "), reason);
    QVERIFY2(reason.contains("no IOMMU group"), reason);
    QVERIFY2(reason.contains("VT-d") && reason.contains("AMD-Vi"), reason);
    // One newline means the whole reason came as a single line and was said once.
    QCOMPARE(reason.count('\n'), 1);
}

// What the machine has: vfio-pci loaded (its driver folder) and an IOMMU
// (the card's group link).
void TestAccessMethod::cardSetForVfioThatNoDriverHoldsSaysWhy_data()
{
    QTest::addColumn<bool>("vfioLoaded");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<QString>("why");

    const QString probe = "echo " + kAddress + " | sudo tee /sys/bus/pci/drivers_probe";
    // The card is in no group here either, yet only the module is named: whether vfio-pci is
    // loaded is looked at before the group.
    QTest::newRow("vfio-pci not loaded")
        << false << false << "vfio-pci is not loaded: sudo modprobe vfio-pci, then " + probe;
    QTest::newRow("no IOMMU")
        << true << false
        << QStringLiteral(
               "vfio-pci takes no device outside an IOMMU group, and the kernel runs without an "
               "IOMMU (the card is in no group); turn on VT-d (Intel) or AMD-Vi (AMD) in the "
               "firmware setup and boot Intel machines with intel_iommu=on (see "
               "/usr/share/doc/tarnwell/administration.md, \"Cards bound to vfio-pci\")");
    // Both conditions hold, so what is left is that the kernel was not asked to probe the card
    // again.
    QTest::newRow("not asked to take it") << true << true
                                          << "vfio-pci has not taken it: " + probe
            + ", and if it still holds no driver, see the kernel's log (sudo dmesg | grep "
            + kAddress + ")";
}

void TestAccessMethod::cardSetForVfioThatNoDriverHoldsSaysWhy()
{
    QFETCH(bool, vfioLoaded);
    QFETCH(bool, inGroup);
    QFETCH(QString, why);

    FixtureTree tree;
    tree.addPlxCard(kAddress);
    const QString vfio = tree.vfioFolder(true);
    QVERIFY(tree.isValid());
    // The override without any bindDriver() call is the state under test: set for vfio-pci, held
    // by nobody.
    QVERIFY(writeAttribute(tree, QStringLiteral("driver_override"), "vfio-pci\n"));
    // A loaded driver is recognised by its folder under bus/pci/drivers; an empty one is enough.
    if (vfioLoaded)
        QVERIFY(QDir().mkpath(tree.rootFolder() + QStringLiteral("/bus/pci/drivers/vfio-pci")));
    if (inGroup) {
        const QString group = tree.rootFolder() + QStringLiteral("/kernel/iommu_groups/7");
        QVERIFY(QDir().mkpath(group));
        // The link makes the card a member of the group. The group's number does not appear in the
        // expected text.
        QVERIFY(QFile::link(group, tree.devicePath(kAddress) + QStringLiteral("/iommu_group")));
    }

    StderrCapture capture;
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio)));
    // The whole text is compared, so the frame around why is fixed too: the state first, then the
    // remedy, then the way back to the resource files.
    QCOMPARE(QString::fromUtf8(capture.text()),
        "libvorda: " + kAddress
            + ": is set for vfio-pci (driver_override) but no driver holds it, so VFIO cannot "
              "reach it: "
            + why + "; or clear driver_override to reach it through its resource files\n");
}

// /dev/vfio/vfio that answers no VFIO request (here a plain file): not
// mistaken for a kernel without an IOMMU driver.
void TestAccessMethod::containerThatIsNoVfioContainerSaysSo()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    tree.bindDriver(kAddress, QStringLiteral("vfio-pci"));
    const QString vfio = tree.vfioFolder(true);
    const QString group = tree.rootFolder() + QStringLiteral("/kernel/iommu_groups/7");
    QVERIFY(QDir().mkpath(group));
    // Without this link the open would already fail for want of an IOMMU group and never get to
    // the container.
    QVERIFY(QFile::link(group, tree.devicePath(kAddress) + QStringLiteral("/iommu_group")));
    QVERIFY(tree.isValid());

    StderrCapture capture;
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio)));
    // The text in brackets is the system's wording for ENOTTY, which an ioctl unknown to a plain
    // file returns.
    QCOMPARE(QString::fromUtf8(capture.text()),
        "libvorda: " + kAddress + ": " + vfio
            + "/vfio is not a VFIO container (VFIO_GET_API_VERSION: Inappropriate ioctl for "
              "device)\n");
}

void TestAccessMethod::cardNoMethodClaimsOpensNotAndSaysSo()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());

    // The first function refuses every card, so the second, which would open it, should not be
    // called. The message must come from openCard itself.
    const AccessMethod claimsNone {"none", [](const std::filesystem::path &) { return false; },
        [](const std::filesystem::path &, const DeviceIdentity &) -> std::unique_ptr<CardAccess> {
            return nullptr;
        }};
    StderrCapture capture;
    // The table is passed as a pointer and a count of one, so claimsNone has to live until the
    // call returns.
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), {&claimsNone, 1}));
    QCOMPARE(
        capture.text(), "libvorda: " + kAddress.toLatin1() + ": no access method takes the card\n");
}

// No application object is created, as nothing here needs an event loop. The .moc is included
// below because a Q_OBJECT class defined in a .cpp file needs its meta-object code in the same
// file.
QTEST_APPLESS_MAIN(TestAccessMethod)
#include "tst_accessmethod.moc"
