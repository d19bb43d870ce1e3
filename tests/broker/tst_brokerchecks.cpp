// The card broker's answers to a request, from the peer and the device as
// they are when it comes: every refusal a row, and what a granted session
// hands over and gives back.
#include "broker.h"
#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Written in the lower-case form the kernel uses, since these strings go unchanged into requests,
// folder names and expected texts. The bridge sits on bus 00, the card and the network card on bus
// 03.
const QString kCard = QStringLiteral("0000:03:00.0");
const QString kNic = QStringLiteral("0000:03:01.0");
const QString kBridge = QStringLiteral("0000:00:1e.0");
// A user and a group that no machine names, so that the texts are the same
// everywhere; the card group is gid 0 (see cardGroupName).
constexpr uid_t kUser = 4711;

// Membership rests on the 0 among the groups: refusals() cuts the list to 27 alone and expects to
// be turned away. The sessions tests put a live pid in place of 4321.
Peer member()
{
    return Peer {4321, kUser, kUser, {27, 0}};
}

// Creates the file or cuts an old one to nothing, but makes no folder, so the parent must exist. A
// short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An open of the file, locked as the card library locks a card when locked is true.
FileDescriptor openOf(const QString &path, bool locked = true)
{
    // flock() belongs to the open file, not to the process, so two calls for one path compete for
    // the lock even inside this test. That lets one process play both the member and another
    // program. Reading access is enough to lock.
    FileDescriptor file(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    // LOCK_NB makes a taken lock an empty result at once instead of a test that hangs. Callers see
    // it when they test the descriptor.
    if (file && locked && flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return file;
}

// True while some open of the file holds its lock.
bool lockHeld(const QString &path)
{
    const FileDescriptor probe = openOf(path, false);
    // A new open conflicts with a lock held through any other open, this process's included.
    // EWOULDBLOCK tells a held lock from other failures of flock(), and a file that cannot be
    // opened counts as not held.
    return probe && flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The group's name for the broker: gid 0's, standing for plxcard.
QString cardGroupName()
{
    // getgrgid() hands back storage that a later call may overwrite, so the name is copied out at
    // once. It is looked up because gid 0 need not have the same name on each system.
    const group *entry = getgrgid(0);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
}

// A card at kCard, and what the row puts beside it: a driver, an IOMMU group
// with a bridge and maybe a network card in it.
struct Machine
{
    FixtureTree tree;
    QString vfio;

    // The layout is searched for words, so their order does not matter. For "vfio-pci group nic"
    // the card is bound to vfio-pci, then group(true) adds the bridge and the network card; "nic"
    // without "group" does nothing. The card is added first because the driver and the group links
    // attach to its folder.
    explicit Machine(const QString &layout)
    {
        tree.addPlxCard(kCard, FixtureBarKind::Io);
        vfio = tree.vfioFolder(true);
        if (layout.contains(QLatin1String("e1000")))
            tree.bindDriver(kCard, QStringLiteral("e1000"));
        if (layout.contains(QLatin1String("vfio-pci")))
            tree.bindDriver(kCard, QStringLiteral("vfio-pci"));
        if (layout.contains(QLatin1String("notcard")))
            tree.addDevice(QStringLiteral("0000:03:02.0"), 0x8086, 0x100e, {});
        if (layout.contains(QLatin1String("group")))
            group(layout.contains(QLatin1String("nic")));
    }

    // Builds the group as sysfs shows it: a folder with links to its members, and a link from the
    // card back to the folder. QVERIFY returns from this function alone, which must therefore stay
    // void; a failure still marks the test as failed, though the caller runs on.
    void group(bool withNic)
    {
        // The 7 comes back in the expected text of the row "VFIO group with a network card".
        const QString devices
            = tree.rootFolder() + QStringLiteral("/kernel/iommu_groups/7/devices");
        QVERIFY(QDir().mkpath(devices));
        tree.addDevice(kBridge, 0x8086, 0x244e, {});
        QVERIFY(writeFile(tree.devicePath(kBridge) + "/class", "0x060400\n"));
        QVERIFY(writeFile(tree.devicePath(kCard) + "/class", "0x068000\n"));
        QStringList members = {kCard, kBridge};
        if (withNic) {
            tree.addDevice(kNic, 0x10ec, 0x8139, {});
            QVERIFY(writeFile(tree.devicePath(kNic) + "/class", "0x020000\n"));
            // Bound to vfio-pci like the card, so that the refusal rests on what the device is and
            // not on a foreign driver. The bridge gets no driver, and the expected text names the
            // network card rather than the bridge.
            tree.bindDriver(kNic, QStringLiteral("vfio-pci"));
            members << kNic;
        }
        for (const QString &address : members) {
            // The links need the real device folder. For a path that does not exist
            // canonicalFilePath() is empty.
            const QString folder = QFileInfo(tree.devicePath(address)).canonicalFilePath();
            QVERIFY(QFile::link(folder, devices + '/' + address));
        }
        // path() drops the last part, so ".../iommu_groups/7/devices" gives ".../iommu_groups/7",
        // the folder whose name is the group's number.
        QVERIFY(QFile::link(QFileInfo(devices).path(), tree.devicePath(kCard) + "/iommu_group"));
    }

    // The file whose lock stands for holding the card; openOf() and lockHeld() are given this
    // path.
    QString config(const QString &address = kCard) const
    {
        return tree.devicePath(address) + QStringLiteral("/config");
    }

    // The broker works on the fixture's folders instead of the machine's own. The tests declare
    // the Machine before its Broker, so the tree outlives it.
    Broker broker(const QString &groupName = cardGroupName()) const
    {
        return Broker(BrokerSettings {
            tree.deviceFolder().toStdString(), vfio.toStdString(), groupName.toStdString()});
    }
};

} // namespace

// The tests call the broker directly, with no socket: the first argument of answer() and end() is
// the number that tells connections apart. Each test builds its own Machine and Broker, so no
// session or lock carries over to the next.
class BrokerChecks : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void grantedSessionGivesDecodingBack();
    void secondSessionNamesTheHolder();
    void sessionsListedToMembers();
};

// Qt Test calls this before refusals() and runs that once for each row. The expected reason is a
// part of the answer's text, so it must be distinctive enough that another refusal cannot match
// it.
void BrokerChecks::refusals_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("isMember");
    QTest::addColumn<bool>("groupExists");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("lock"); // what the request carries, "" for the card's own lock

    // Hides the system's open() inside this function. It has no newline, so that each row adds its
    // own ending and "no newline" can leave it out.
    const QByteArray open = "open " + kCard.toLatin1();
    QTest::newRow("peer outside the card group")
        << "" << open + " resource\n"
        << false << true << "uid 4711 was not one" << QString();
    QTest::newRow("card group missing") << "" << open + " resource\n"
                                        << true << false << "which does not exist" << QString();
    QTest::newRow("no newline") << "" << open + " resource" << true << true
                                << "one line, ended by a newline" << QString();
    QTest::newRow("unknown request")
        << "" << QByteArray("close\n") << true << true << "unknown request \"close\"" << QString();
    QTest::newRow("path for an address")
        << "" << QByteArray("open ../../../etc resource\n") << true << true
        << "\"../../../etc\" is not a PCI address as the kernel writes it" << QString();
    // Only the case of the A is wrong here; the next address without a device, 0000:09:00.0, is
    // well formed and gets past this check.
    QTest::newRow("uppercase address")
        << "" << QByteArray("open 0000:0A:00.0 resource\n") << true << true
        << "is not a PCI address as the kernel writes it" << QString();
    QTest::newRow("unknown method") << "" << open + " mmap\n"
                                    << true << true << "unknown method \"mmap\"" << QString();
    QTest::newRow("a word too many")
        << "" << open + " resource now\n"
        << true << true << "more than an address and a method" << QString();
    QTest::newRow("no device there") << "" << QByteArray("open 0000:09:00.0 resource\n") << true
                                     << true << "is no device on the bus" << QString();
    // The lock sent is still the one on kCard's file, yet the expected reason is the device's
    // identity: the device is judged before the lock.
    QTest::newRow("not a card") << "notcard" << QByteArray("open 0000:03:02.0 resource\n") << true
                                << true << "is 8086:100e, not a PLX 9052 card" << QString();
    QTest::newRow("held by a driver") << "e1000" << open + " resource\n"
                                      << true << true << "is held by the driver e1000" << QString();
    QTest::newRow("held by vfio-pci, asked by its file")
        << "vfio-pci" << open + " resource\n"
        << true << true
        << "is held by the driver vfio-pci, and the card broker hands out no card a driver holds"
        << QString();
    QTest::newRow("VFIO without vfio-pci")
        << "" << open + " vfio\n"
        << true << true << "is not bound to vfio-pci" << QString();
    QTest::newRow("VFIO under another driver")
        << "e1000" << open + " vfio\n"
        << true << true << "is not bound to vfio-pci (the driver e1000 holds it)" << QString();
    // The driver is the right one here, so the answer gets as far as the group, which this layout
    // does not build.
    QTest::newRow("VFIO without an IOMMU")
        << "vfio-pci" << open + " vfio\n"
        << true << true << "belongs to no IOMMU group" << QString();
    QTest::newRow("VFIO group with a network card")
        << "vfio-pci group nic" << open + " vfio\n"
        << true << true
        << "shares IOMMU group 7 with 0000:03:01.0 (10ec:8139, vfio-pci), which is not a card"
        << QString();
    QTest::newRow("no lock sent") << "" << open + " resource\n"
                                  << true << true << "the request carries no lock on"
                                  << "none";
    // The file belongs to the same card but is not its config file, so a descriptor from the right
    // folder is not enough.
    QTest::newRow("another file sent for the lock")
        << "" << open + " resource\n"
        << true << true << "the descriptor sent with the request is not"
        << "resource3";
    QTest::newRow("lock held by another program")
        << "" << open + " resource\n"
        << true << true << "is in use: another program holds the lock on"
        << "taken";
}

void BrokerChecks::refusals()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, request);
    QFETCH(bool, isMember);
    QFETCH(bool, groupExists);
    QFETCH(QString, reason);
    QFETCH(QString, lock);

    Machine machine(layout);
    QVERIFY(machine.tree.isValid());
    Broker broker
        = machine.broker(groupExists ? cardGroupName() : QStringLiteral("tarnwell-no-such-group"));
    Peer peer = member();
    // Takes away the 0, which is the card group's gid, and leaves a group that does not count.
    if (!isMember)
        peer.groups = {27};
    // Must be locked before the request is made and stay open until the answer is there, or the
    // row "taken" would find the card free.
    const FileDescriptor holder = lock == "taken" ? openOf(machine.config()) : FileDescriptor();
    FileDescriptor sent;
    if (lock.isEmpty())
        sent = openOf(machine.config());
    else if (lock == "resource3")
        sent = openOf(machine.tree.devicePath(kCard) + "/resource3", false);
    else if (lock == "taken")
        sent = openOf(machine.config(), false);
    // A failed open would otherwise send nothing and turn the row into the case "none", hiding a
    // broken fixture.
    QVERIFY(lock == "none" || sent);
    const BrokerAnswer answer = broker.answer(5, peer, request.toStdString(), std::move(sent));
    const QString text = QString::fromStdString(answer.text);
    QVERIFY2(text.startsWith("refused ") && text.contains(reason), qPrintable(text));
    // A refusal must leave no trace: nothing handed over, no session listed, and the device's
    // enable count still at 0.
    QVERIFY(!answer.descriptor);
    QVERIFY(!answer.holdsSession);
    QVERIFY(broker.sessionLines().empty());
    QCOMPARE(machine.tree.enableState(kCard), QByteArray("0\n"));
}

void BrokerChecks::grantedSessionGivesDecodingBack()
{
    Machine machine({});
    QVERIFY(machine.tree.isValid());
    Broker broker = machine.broker();
    Peer peer = member();
    // The lock's descriptor is a temporary given away to the broker, so the test keeps no open of
    // its own that could hold the lock.
    BrokerAnswer answer = broker.answer(
        5, peer, "open " + kCard.toStdString() + " resource\n", openOf(machine.config()));
    QCOMPARE(QString::fromStdString(answer.text), QStringLiteral("ok\n"));
    QVERIFY(answer.holdsSession);
    QVERIFY(answer.descriptor);
    // The descriptor handed over is region 3's file and no other.
    char bytes[2] = {};
    QCOMPARE(pread(answer.descriptor.get(), bytes, 2, 0), ssize_t(2));
    QCOMPARE(static_cast<quint8>(bytes[0]), FixtureTree::patternByte(kCard, 3, 0));
    QCOMPARE(machine.tree.enableState(kCard), QByteArray("1\n"));
    // The kernel turns the command register's decoding on at the write of 1; the broker turns it
    // off again, since writing 0 to enable does not.
    const QString config = machine.config();
    // The fixture is plain files, so the test plays the kernel's part. The low two bits, 0x0003,
    // are I/O and memory decoding; the others are there to show that they survive.
    machine.tree.setCommand(kCard, 0x0107);
    QVERIFY(machine.tree.isValid());
    // The member's own copy of its lock is gone, as when it exits before the broker hears the
    // connection close: the session still holds the card, so nobody opens it before the
    // give-back.
    QVERIFY(lockHeld(config));
    broker.end(5);
    QCOMPARE(machine.tree.enableState(kCard), QByteArray("0\n"));
    // 0x0107 without 0x0003 is 0x0104: decoding is off, and the bits that were not the broker's to
    // change are kept.
    QCOMPARE(machine.tree.command(kCard), quint16(0x0104));
    QVERIFY(broker.sessionLines().empty());
    // Giving back ends with the lock, so the next program can take the card.
    QVERIFY(!lockHeld(config));
}

void BrokerChecks::secondSessionNamesTheHolder()
{
    Machine machine({});
    QVERIFY(machine.tree.isValid());
    Broker broker = machine.broker();
    Peer first = member();
    // A live process is needed, since the refusal names the holder by its command.
    first.pid = getpid();
    const std::string request = "open " + kCard.toStdString() + " resource\n";
    QVERIFY(broker.answer(5, first, request, openOf(machine.config())).holdsSession);
    Peer second = first;
    // Differs from the holder's pid, so the text shows that the holder is named and not the one
    // who asks.
    second.pid = 1;
    // Sent without a lock, which the first session holds. The answer must name that session rather
    // than speak of another program's lock.
    const BrokerAnswer refused = broker.answer(6, second, request, openOf(machine.config(), false));
    // The holder by its command name, which the kernel keeps to 15 characters.
    const QString text = QString::fromStdString(refused.text);
    QVERIFY2(text.startsWith("refused is in use: the card broker handed it to pid "
                 + QString::number(getpid()) + " (tst_brokercheck) of uid 4711"),
        qPrintable(text));
    QVERIFY(!refused.descriptor);
    // The first session's connection asks again: one card a connection.
    QVERIFY(QString::fromStdString(broker.answer(5, first, request, {}).text)
                .contains("holds a session already"));
    // Connection 6 was refused and holds nothing, so its end must not disturb the card of
    // connection 5, whose enable count stays at 1.
    broker.end(6);
    QCOMPARE(machine.tree.enableState(kCard), QByteArray("1\n"));
    broker.end(5);
    QCOMPARE(machine.tree.enableState(kCard), QByteArray("0\n"));
    // The card can be locked and granted again once its holder has ended.
    QVERIFY(broker.answer(7, second, request, openOf(machine.config())).holdsSession);
}

void BrokerChecks::sessionsListedToMembers()
{
    Machine machine({});
    QVERIFY(machine.tree.isValid());
    Broker broker = machine.broker();
    Peer peer = member();
    peer.pid = getpid();
    QVERIFY(broker
                .answer(5, peer, "open " + kCard.toStdString() + " resource\n",
                    openOf(machine.config()))
                .holdsSession);
    // Asked from a connection without a session and without a descriptor: the listing needs
    // membership, not a card.
    const BrokerAnswer listed = broker.answer(6, peer, "sessions\n", {});
    QCOMPARE(QString::fromStdString(listed.text),
        "sessions\n" + kCard + " resource pid " + QString::number(getpid())
            + " (tst_brokercheck) of uid 4711\n");
    // Without groups the same user is refused, so the listing does not tell outsiders who holds a
    // card.
    Peer outsider = peer;
    outsider.groups = {};
    QVERIFY(QString::fromStdString(broker.answer(7, outsider, "sessions\n", {}).text)
                .startsWith("refused "));
}

// Runs without an application object, so nothing tested here may count on an event loop.
QTEST_APPLESS_MAIN(BrokerChecks)
#include "tst_brokerchecks.moc"
