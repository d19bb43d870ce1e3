// Which way a card is reached: through VFIO when it is bound to vfio-pci and
// VFIO is there, through its resource files otherwise, so that a machine or a
// tree without /dev/vfio keeps working as before.
#include "fixturetree.h"
#include "methodtable.h"
#include "stderrcapture.h"
#include "vfiomethod.h"

#include <QTest>

#include <vector>

namespace {

const QString kAddress = QStringLiteral("0000:03:00.0");

// The library's table, its VFIO row looking for the nodes in vfioFolder.
std::vector<AccessMethod> methodsWithVfioIn(const QString &vfioFolder)
{
    std::vector<AccessMethod> methods(accessMethods().begin(), accessMethods().end());
    for (AccessMethod &method : methods)
        if (method.name == "vfio")
            method = vfioMethod(vfioFolder.toStdString());
    return methods;
}

} // namespace

class TestAccessMethod : public QObject
{
    Q_OBJECT

private slots:
    void methodFollowsTheDriverAndVfio_data();
    void methodFollowsTheDriverAndVfio();
    void cardOpensThroughItsResourceFilesWithoutVfio_data();
    void cardOpensThroughItsResourceFilesWithoutVfio();
    void vfioCardWithoutIommuGroupFailsAndSaysWhatToDo();
    void cardNoMethodClaimsOpensNotAndSaysSo();
};

void TestAccessMethod::methodFollowsTheDriverAndVfio_data()
{
    QTest::addColumn<QString>("driver"); // empty: bound to none
    QTest::addColumn<bool>("withContainer"); // /dev/vfio/vfio there
    QTest::addColumn<QString>("method");

    const QString files = QStringLiteral("resource files");
    QTest::newRow("no driver, no /dev/vfio") << QString() << false << files;
    QTest::newRow("another driver, no /dev/vfio")
        << QStringLiteral("plx9052_serial") << false << files;
    QTest::newRow("vfio-pci, no /dev/vfio") << QStringLiteral("vfio-pci") << false << files;
    QTest::newRow("no driver, /dev/vfio there") << QString() << true << files;
    QTest::newRow("another driver, /dev/vfio there")
        << QStringLiteral("plx9052_serial") << true << files;
    QTest::newRow("a driver whose name begins like vfio-pci, /dev/vfio there")
        << QStringLiteral("vfio-pci-core") << true << files;
    QTest::newRow("vfio-pci, /dev/vfio there")
        << QStringLiteral("vfio-pci") << true << QStringLiteral("vfio");
}

void TestAccessMethod::methodFollowsTheDriverAndVfio()
{
    QFETCH(QString, driver);
    QFETCH(bool, withContainer);
    QFETCH(QString, method);

    FixtureTree tree;
    tree.addPlxCard(kAddress);
    if (!driver.isEmpty())
        tree.bindDriver(kAddress, driver);
    const QString vfio = tree.vfioFolder(withContainer);
    QVERIFY(tree.isValid());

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
    const QString vfio = tree.vfioFolder(false);
    QVERIFY(tree.isValid());

    const std::unique_ptr<Card> card
        = openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio));
    QVERIFY(card);
    const qint64 position = tree.filePosition(kAddress, space1.index, 0x10);
    QCOMPARE(card->readWord(3, 0x10), FixtureTree::patternWord(kAddress, 3, position));
}

void TestAccessMethod::vfioCardWithoutIommuGroupFailsAndSaysWhatToDo()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    tree.bindDriver(kAddress, QStringLiteral("vfio-pci"));
    const QString vfio = tree.vfioFolder(true);
    QVERIFY(tree.isValid());

    StderrCapture capture;
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), methodsWithVfioIn(vfio)));
    const QByteArray reason = capture.text();
    QVERIFY2(reason.startsWith("libvorda: " + kAddress.toLatin1() + ": "), reason);
    QVERIFY2(reason.contains("no IOMMU group"), reason);
    QVERIFY2(reason.contains("VT-d") && reason.contains("AMD-Vi"), reason);
    QCOMPARE(reason.count('\n'), 1);
}

void TestAccessMethod::cardNoMethodClaimsOpensNotAndSaysSo()
{
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());

    const AccessMethod claimsNone {"none", [](const std::filesystem::path &) { return false; },
        [](const std::filesystem::path &, const DeviceIdentity &) -> std::unique_ptr<CardAccess> {
            return nullptr;
        }};
    StderrCapture capture;
    QVERIFY(!openCard(tree.devicePath(kAddress).toStdString(), {&claimsNone, 1}));
    QCOMPARE(
        capture.text(), "libvorda: " + kAddress.toLatin1() + ": no access method takes the card\n");
}

QTEST_APPLESS_MAIN(TestAccessMethod)
#include "tst_accessmethod.moc"
