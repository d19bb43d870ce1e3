// Trees in place of sysfs that a user could build to make the library hang,
// grow memory or a file, die of a signal, or read and write a file they may
// not: each run in a child process, as root or as another user, bounded by a
// time limit. Every row must end on its own, without a signal, with the
// files as they were and at most one reason line.
#include "childrun.h"
#include "fixturetree.h"
#include "vordalibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString kAddress = QStringLiteral("0000:03:00.0");
constexpr uid_t kOtherUser = 65534;
constexpr std::chrono::seconds kLimit {30};

enum class Damage {
    None,
    LinkToSecret, // resource3 a link to a file only root may read, listed as an I/O BAR
    Fifo, // the file a FIFO
    LinkToDevZero,
    CharacterDevice, // the file a node of /dev/zero's device
    Oversized, // the file a valid table followed by more than a page of lines
    ShortIoBar, // an I/O BAR whose file ends half-way
    TruncatedMemoryBar, // a memory BAR whose file is cut to nothing after the first read
    GroupWritable,
    BelowTmp, // the whole tree below the temporary folder every user may write
    UsersDeviceFolder, // the folder a device entry links to owned by the other user
};

int giveToOtherUser(const char *path, const struct stat *, int, FTW *)
{
    return lchown(path, kOtherUser, kOtherUser);
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestHostileTrees : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void endsOnItsOwnAndSaysWhyOnce_data();
    void endsOnItsOwnAndSaysWhyOnce();
    void refusalIsSaidOncePerValue();

private:
    VordaLibrary m_library {VORDA_SYSFS_LIBRARY};
};

void TestHostileTrees::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("runs the library as root and as another user: needs root");
    // Loaded here, once, so that the children's only lines are the library's.
    qunsetenv("VORDA_SYSFS_ROOT");
    m_library.PLX9052_CountCards(0x10b5, 0x9050);
}

void TestHostileTrees::cleanup()
{
    qunsetenv("VORDA_SYSFS_ROOT");
}

void TestHostileTrees::endsOnItsOwnAndSaysWhyOnce_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("file"); // in the device folder
    QTest::addColumn<bool>("usersTree"); // every folder and file owned by the other user
    QTest::addColumn<bool>("asOtherUser"); // else as root
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");
    // The library's one line on stderr, %1 standing for the file's path, %2
    // for the tree's own folder and %3 for where the file really is; empty:
    // no line.
    QTest::addColumn<QString>("reason");
    // How every reason that PLX9052_TakeError gives ends; empty: none given.
    QTest::addColumn<QString>("taken");

    const QString refused = QStringLiteral("is not used as root (only a tree no other user can "
                                           "change is): %2 is owned by uid 65534; using "
                                           "/sys/bus/pci/devices");
    const QString loop = QStringLiteral("%1: Too many levels of symbolic links");
    const QString notRegular = QStringLiteral("%1: not a regular file");

    QTest::newRow("root's own tree, as root")
        << Damage::None << "resource3" << false << false << 1 << true << QString() << QString();
    QTest::newRow("user's tree linking to a root-only file, as root")
        << Damage::LinkToSecret << "resource3" << true << false << 0 << false << refused
        << QString();
    QTest::newRow("user's tree linking to a root-only file, as that user")
        << Damage::LinkToSecret << "resource3" << true << true << 1 << true << QString()
        << QStringLiteral(" BAR 3 failed: Too many levels of symbolic links");
    QTest::newRow("root's tree linking to a root-only file, as root")
        << Damage::LinkToSecret << "resource3" << false << false << 1 << true << QString()
        << QStringLiteral(" BAR 3 failed: Too many levels of symbolic links");
    QTest::newRow("group-writable BAR file in root's tree, as root")
        << Damage::GroupWritable << "resource3" << false << false << 0 << false
        << QStringLiteral(
               "(only a tree no other user can change is): %3 is writable by its group; using "
               "/sys/bus/pci/devices")
        << QString();

    QTest::newRow("root's tree below /tmp, as root")
        << Damage::BelowTmp << "resource3" << false << false << 0 << false
        << QStringLiteral(
               "(only a tree no other user can change is): /tmp is writable by others; using "
               "/sys/bus/pci/devices")
        << QString();
    QTest::newRow("device entry linking to the other user's folder, as root")
        << Damage::UsersDeviceFolder << "resource3" << false << false << 0 << false
        << QStringLiteral(
               "(only a tree no other user can change is): %2/devices/pci0000:00/0000:03:00.0 is "
               "owned by uid 65534; using /sys/bus/pci/devices")
        << QString();

    QTest::newRow("FIFO as vendor") << Damage::Fifo << "vendor" << false << false << 0 << false
                                    << "cannot read " + notRegular << QString();
    QTest::newRow("FIFO as device") << Damage::Fifo << "device" << false << false << 0 << false
                                    << "cannot read " + notRegular << QString();
    QTest::newRow("FIFO as resource") << Damage::Fifo << "resource" << false << false << 1 << false
                                      << "cannot read " + notRegular << QString();
    QTest::newRow("FIFO as enable") << Damage::Fifo << "enable" << false << false << 1 << false
                                    << "cannot read " + notRegular << QString();
    // `config` holds the card to its device: without it no open.
    QTest::newRow("FIFO as config") << Damage::Fifo << "config" << false << false << 1 << false
                                    << "cannot open " + notRegular << QString();
    QTest::newRow("FIFO as resource3")
        << Damage::Fifo << "resource3" << false << false << 1 << true << QString()
        << QStringLiteral(" BAR 3 failed: not a regular file");

    QTest::newRow("/dev/zero linked as vendor")
        << Damage::LinkToDevZero << "vendor" << false << false << 0 << false
        << "cannot read " + loop << QString();
    QTest::newRow("/dev/zero linked as resource")
        << Damage::LinkToDevZero << "resource" << false << false << 1 << false
        << "cannot read " + loop << QString();
    QTest::newRow("/dev/zero's device as resource")
        << Damage::CharacterDevice << "resource" << false << false << 1 << false
        << "cannot read " + notRegular << QString();
    QTest::newRow("oversized resource")
        << Damage::Oversized << "resource" << false << false << 1 << false
        << QStringLiteral("cannot read %1: longer than the 4096 bytes an attribute holds")
        << QString();

    QTest::newRow("I/O BAR in a short file, written past its end")
        << Damage::ShortIoBar << "resource3" << false << false << 1 << true
        << QStringLiteral("cannot reach %1: the file holds 128 bytes, the BAR needs 256")
        << QStringLiteral(" BAR 3 failed: the file is shorter than the BAR");
    QTest::newRow("memory BAR truncated after its first access")
        << Damage::TruncatedMemoryBar << "resource3" << false << false << 1 << true
        << QStringLiteral("cannot reach %1: the file holds 0 bytes, the BAR needs 512")
        << QStringLiteral(" BAR 3 failed: the file is shorter than the BAR");
}

void TestHostileTrees::endsOnItsOwnAndSaysWhyOnce()
{
    QFETCH(Damage, damage);
    QFETCH(QString, file);
    QFETCH(bool, usersTree);
    QFETCH(bool, asOtherUser);
    QFETCH(int, count);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    QFETCH(QString, taken);

    // A file only root may read or write, in a folder of root's.
    QTemporaryDir secretFolder(QStringLiteral("/run/tarnwell-secret-XXXXXX"));
    QVERIFY(secretFolder.isValid());
    const QString secret = secretFolder.filePath("secret");
    const QByteArray secretBytes(0x200, 'S');
    {
        QFile out(secret);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(secretBytes), secretBytes.size());
        QVERIFY(out.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    FixtureTree tree(damage == Damage::BelowTmp ? QStringLiteral("/tmp") : QString("/run"));
    const bool ioBar = damage == Damage::LinkToSecret || damage == Damage::ShortIoBar;
    tree.addPlxCard(kAddress, ioBar ? FixtureBarKind::Io : FixtureBarKind::Memory);
    QVERIFY(tree.isValid());
    const QString path = tree.devicePath(kAddress) + QLatin1Char('/') + file;
    const QByteArray path8 = QFile::encodeName(path);
    const bool replaced = damage == Damage::LinkToSecret || damage == Damage::Fifo
        || damage == Damage::LinkToDevZero || damage == Damage::CharacterDevice;
    if (replaced)
        QVERIFY(!QFile::exists(path) || QFile::remove(path));
    switch (damage) {
    case Damage::None:
    case Damage::TruncatedMemoryBar:
    case Damage::BelowTmp:
        break;
    case Damage::UsersDeviceFolder:
        QCOMPARE(lchown(QFile::encodeName(QFileInfo(tree.devicePath(kAddress)).canonicalFilePath())
                            .constData(),
                     kOtherUser, kOtherUser),
            0);
        break;
    case Damage::LinkToSecret:
        QVERIFY(QFile::link(secret, path));
        break;
    case Damage::Fifo:
        QCOMPARE(mkfifo(path8.constData(), 0644), 0);
        break;
    case Damage::LinkToDevZero:
        QVERIFY(QFile::link("/dev/zero", path));
        break;
    case Damage::CharacterDevice:
        if (mknod(path8.constData(), S_IFCHR | 0644, makedev(1, 5)) != 0)
            QSKIP("cannot make a device node here");
        break;
    case Damage::Oversized: {
        QFile out(path);
        QVERIFY(out.open(QIODevice::Append));
        const QByteArray line = "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";
        for (int i = 0; i < 100; ++i)
            QCOMPARE(out.write(line), line.size());
        break;
    }
    case Damage::ShortIoBar:
        QVERIFY(QFile::resize(path, 0x80));
        break;
    case Damage::GroupWritable:
        QVERIFY(QFile::setPermissions(path, FixtureTree::kFilePermissions | QFile::WriteGroup));
        break;
    }
    if (usersTree)
        QCOMPARE(
            nftw(QFile::encodeName(tree.rootFolder()).constData(), giveToOtherUser, 16, FTW_PHYS),
            0);
    const QString bar = tree.resourcePath(kAddress, 3);
    const qint64 barSize = QFileInfo(bar).size();
    const QByteArray bar8 = QFile::encodeName(bar);

    qputenv("VORDA_SYSFS_ROOT", QFile::encodeName(tree.deviceFolder()));
    const bool truncate = damage == Damage::TruncatedMemoryBar;
    const ChildRun run = runInChild(
        [&] {
            VordaLibrary &cards = m_library;
            const int16_t counted = cards.PLX9052_CountCards(0x10b5, 0x9050);
            int32_t handle = 0;
            const bool opened
                = counted > 0 && cards.PLX9052_Open(handle, 0x10b5, 0x9050, 0, 0) != 0;
            // Each reason taken becomes a line of its own.
            const auto take = [&] {
                if (const char *why = cards.PLX9052_TakeError(handle))
                    std::fprintf(stderr, "taken: %s\n", why);
            };
            if (opened) {
                cards.PLX9052_ReadWord(handle, 3, 0);
                take();
                if (truncate && ::truncate(bar8.constData(), 0) != 0)
                    return 100;
                cards.PLX9052_WriteWord(handle, 3, 0xFE, 0x5AA5);
                take();
                cards.PLX9052_ReadWord(handle, 3, 0xFE);
                take();
                cards.PLX9052_Close(handle);
            }
            return counted * 2 + (opened ? 1 : 0);
        },
        asOtherUser ? std::optional<uid_t>(kOtherUser) : std::nullopt, kLimit);

    QVERIFY2(run.finished, "did not end within the limit");
    QCOMPARE(run.signal, 0);
    QCOMPARE(run.exitCode, count * 2 + (opens ? 1 : 0));
    const QStringList all = QString::fromLocal8Bit(run.stderrText).split('\n', Qt::SkipEmptyParts);
    const QStringList reasons = all.filter(QRegularExpression("^taken: "));
    for (const QString &line : reasons)
        QVERIFY2(!taken.isEmpty() && line.endsWith(taken), qPrintable(line));
    QVERIFY2(taken.isEmpty() || !reasons.isEmpty(), "no reason was taken");
    QStringList lines = all;
    for (const QString &line : reasons)
        lines.removeOne(line);
    if (reason.isEmpty()) {
        QVERIFY2(lines.isEmpty(), run.stderrText.constData());
    } else {
        QVERIFY2(lines.size() == 1, run.stderrText.constData());
        const QString expected = QString(reason)
                                     .replace("%1", path)
                                     .replace("%2", tree.rootFolder())
                                     .replace("%3", QFileInfo(path).canonicalFilePath());
        QVERIFY2(lines.first().startsWith("libvorda: ") && lines.first().endsWith(expected),
            qPrintable(lines.first() + "\nexpected the end: " + expected));
    }
    QCOMPARE(QFileInfo(bar).size(), truncate ? 0 : barSize);
    QFile in(secret);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), secretBytes);
}

// The program counts, then opens: a refused tree is said once, not at each
// call, and again only for another value.
void TestHostileTrees::refusalIsSaidOncePerValue()
{
    FixtureTree first(QStringLiteral("/tmp"));
    FixtureTree second(QStringLiteral("/tmp"));
    QVERIFY(first.isValid() && second.isValid());
    const ChildRun run = runInChild(
        [&] {
            int32_t handle = 0;
            for (const FixtureTree *tree : {&first, &second}) {
                qputenv("VORDA_SYSFS_ROOT", QFile::encodeName(tree->deviceFolder()));
                m_library.PLX9052_CountCards(0x10b5, 0x9050);
                m_library.PLX9052_CountCards(0x10b5, 0x9050);
                m_library.PLX9052_Open(handle, 0x10b5, 0x9050, 0, 0);
            }
            return 0;
        },
        std::nullopt, kLimit);
    QVERIFY(run.finished);
    const QStringList lines
        = QString::fromLocal8Bit(run.stderrText).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter("is not used as root").size(), 2);
    QVERIFY2(lines[0].contains(first.deviceFolder()), qPrintable(lines[0]));
    QVERIFY2(lines.filter("is not used as root")[1].contains(second.deviceFolder()),
        qPrintable(run.stderrText));
}

QTEST_APPLESS_MAIN(TestHostileTrees)
#include "tst_hostiletrees.moc"
