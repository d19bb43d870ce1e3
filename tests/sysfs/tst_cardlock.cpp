// One owner per card across processes: the holder is read from the
// kernel's table of locks, every handle of this process shares the one
// lock, and another process, of any user, is refused the card until the
// last handle closes.
#include "card.h"
#include "cardlock.h"
#include "fixturetree.h"
#include "resourcefiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Checks a card's lock from two sides: flockHolder against hand-written tables of locks, and
// Card::open against a real lock that this process holds while a second process tries the same
// card. The second process is this program again: main turns --open and a folder into one
// Card::open and answers with its exit code and stderr, which come back in an OtherProcess. The
// fixture tree has to outlive these runs, since both processes open the same card folder in it.
class TestCardLock : public QObject
{
    Q_OBJECT
private slots:
    void theHolderIsReadFromTheTableOfLocks_data();
    void theHolderIsReadFromTheTableOfLocks();
    void aSecondProcessIsRefusedTheCard_data();
    void aSecondProcessIsRefusedTheCard();
};

namespace {

const QString kAddress = "0000:03:00.0";

std::unique_ptr<Card> openCard(const FixtureTree &tree)
{
    return Card::open(tree.devicePath(kAddress).toStdString(), resourceFilesMethod());
}

std::optional<uid_t> nobody()
{
    // getpwnam gives null where the system has no such user; the empty optional then fails the
    // test's has_value check instead of letting the child run as this user.
    const passwd *user = getpwnam("nobody");
    return user ? std::optional<uid_t>(user->pw_uid) : std::nullopt;
}

// The card opened by a process of its own, this program run with --open: a
// forked child would share this process's lock, as flock(2) has it.
struct OtherProcess
{
    // Stays -1 when the copy fails or the child does not finish in time, which matches neither 0
    // for opened nor 1 for refused.
    int exitCode = -1;
    QByteArray stderrText;
};

OtherProcess openInAnotherProcess(const QString &deviceFolder, std::optional<uid_t> user)
{
    QString program = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe"));
    // Another user runs a copy: the build tree may be a folder only its owner can enter (a clone
    // in mktemp -d's folder).
    QTemporaryDir copyFolder;
    if (user) {
        const QString copy = copyFolder.filePath(QStringLiteral("tst_cardlock"));
        // QTemporaryDir makes a folder that its owner alone can enter, so it is opened up to 0755
        // for the other user to reach the copy.
        if (!copyFolder.isValid() || ::chmod(QFile::encodeName(copyFolder.path()), 0755) != 0
            || !QFile::copy(program, copy))
            return {};
        program = copy;
    }
    QProcess process;
    if (user)
        process.setChildProcessModifier([uid = *user] {
            // Runs in the child before the program is loaded. Groups and gid go first because
            // setuid gives up the root rights they need. Exit code 3 keeps a failed change of user
            // apart from the answers 0 and 1.
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
                _exit(3);
        });
    process.start(program, {"--open", deviceFolder});
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), process.readAllStandardError()};
}

} // namespace

void TestCardLock::theHolderIsReadFromTheTableOfLocks_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("holder"); // 0: none
    QTest::newRow("the holder") << "1: FLOCK  ADVISORY  WRITE 4242 00:17:1234 0 EOF\n" << 4242;
    // Inode 12345 of process 88 begins with the wanted 1234, so comparing only the start of the
    // field would give 88.
    QTest::newRow("after other files' locks") << "1: POSIX  ADVISORY  WRITE 77 08:01:1234 0 EOF\n"
                                                 "2: FLOCK  ADVISORY  WRITE 88 00:17:12345 0 EOF\n"
                                                 "3: FLOCK  ADVISORY  WRITE 4242 00:17:1234 0 EOF\n"
                                              << 4242;
    QTest::newRow("a waiter is not the holder")
        << "1: FLOCK  ADVISORY  WRITE 4242 00:17:1234 0 EOF\n"
           "1: -> FLOCK  ADVISORY  WRITE 99 00:17:1234 0 EOF\n"
        << 4242;
    QTest::newRow("a record lock on the file is not ours")
        << "1: POSIX  ADVISORY  WRITE 77 00:17:1234 0 EOF\n"
        << 0;
    QTest::newRow("another file system, same inode")
        << "1: FLOCK  ADVISORY  WRITE 4242 00:18:1234 0 EOF\n"
        << 0;
    // Here -1 does not mean a missing holder: it selects the key of device 0x103:0x2a, for which
    // the expected holder is 5.
    QTest::newRow("hexadecimal major and minor")
        << "1: FLOCK  ADVISORY  WRITE 5 103:2a:1234 0 EOF\n"
        << -1;
    QTest::newRow("a line cut short") << "1: FLOCK  ADVISORY  WRITE 4242\n" << 0;
    QTest::newRow("nothing") << "" << 0;
}

void TestCardLock::theHolderIsReadFromTheTableOfLocks()
{
    QFETCH(QString, table);
    QFETCH(int, holder);
    // The table writes major and minor in hexadecimal, so 00:17 is makedev(0, 0x17), minor 23,
    // while the inode 1234 is decimal.
    const DeviceIdentity::Key key {
        holder == -1 ? makedev(0x103, 0x2a) : makedev(0, 0x17), static_cast<ino_t>(1234)};
    const std::optional<pid_t> found = flockHolder(table.toStdString(), key);
    if (holder == 0)
        QVERIFY(!found);
    else
        QCOMPARE(found, std::optional<pid_t>(holder == -1 ? 5 : holder));
}

void TestCardLock::aSecondProcessIsRefusedTheCard_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("the same user") << false;
    QTest::newRow("another user") << true;
}

void TestCardLock::aSecondProcessIsRefusedTheCard()
{
    QFETCH(bool, asNobody);
    FixtureTree tree;
    tree.addPlxCard(kAddress);
    QVERIFY(tree.isValid());
    if (asNobody && geteuid() != 0)
        QSKIP("runs the library as another user: needs root");
    const std::optional<uid_t> user = asNobody ? nobody() : std::nullopt;
    QCOMPARE(user.has_value(), asNobody);
    const auto openInChild = [&] { return openInAnotherProcess(tree.devicePath(kAddress), user); };

    std::unique_ptr<Card> first = openCard(tree);
    QVERIFY(first);
    // A second handle of this process shares the lock.
    std::unique_ptr<Card> second = openCard(tree);
    QVERIFY(second);

    const OtherProcess refused = openInChild();
    QCOMPARE(refused.exitCode, 1);
    const QString configFile = tree.devicePath(kAddress) + "/config";
    // The child that is refused has to name this process as the holder, so the pid is the one of
    // the test and not the child's own.
    QVERIFY2(refused.stderrText.contains(QStringLiteral(
                 "%1: in use by process %2 (tst_cardlock), which holds the lock on %3")
                                             .arg(kAddress)
                                             .arg(getpid())
                                             .arg(configFile)
                                             .toUtf8()),
        refused.stderrText.constData());

    // With one of the two handles closed, the lock has to stay with the other.
    first.reset();
    const OtherProcess stillHeld = openInChild();
    QCOMPARE(stillHeld.exitCode, 1);
    QVERIFY(stillHeld.stderrText.contains("in use by process"));

    second.reset();
    if (asNobody)
        // The lock gone, the user meets the files' own permissions.
        QVERIFY2(!openInChild().stderrText.contains("in use by"), "the lock outlived the card");
    else
        QCOMPARE(openInChild().exitCode, 0);
}

int main(int argc, char **argv)
{
    // Handled before QTest sees the arguments, which would not know --open. The opened card is a
    // temporary, closed again before main returns.
    if (argc == 3 && std::string_view(argv[1]) == "--open")
        return Card::open(argv[2], resourceFilesMethod()) ? 0 : 1;
    TestCardLock test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cardlock.moc"
