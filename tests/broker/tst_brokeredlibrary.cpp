// A user's card library handed a card by the real broker over a real socket:
// the library opens what it can itself and asks the broker for the rest,
// says the broker's refusal as its own reason, and the broker gives the
// card's decoding back whenever the user's process lets go, killed or not.
#include "childrun.h"
#include "fixturetree.h"
#include "plx9052.h"

#include "chip.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCard = QStringLiteral("0000:03:00.0");
constexpr std::chrono::seconds kChildLimit {20};

// Exit codes of the child, each a step that failed.
enum Step { kDone = 0, kNoLibrary = 10, kNotOpened, kWrongWord, kStillOn, kOpenedAtAll };

struct User
{
    uid_t uid = 0;
    gid_t cardGroup = 0;
};

// The library's five functions, loaded by path as the program loads them:
// from a copy other users can reach, wherever the build tree stands.
struct Functions
{
    decltype(&PLX9052_CountCards) count = nullptr;
    decltype(&PLX9052_Open) open = nullptr;
    decltype(&PLX9052_ReadWord) read = nullptr;
    decltype(&PLX9052_Close) close = nullptr;

    bool load(const QString &path)
    {
        void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        count = reinterpret_cast<decltype(count)>(dlsym(library, "PLX9052_CountCards"));
        open = reinterpret_cast<decltype(open)>(dlsym(library, "PLX9052_Open"));
        read = reinterpret_cast<decltype(read)>(dlsym(library, "PLX9052_ReadWord"));
        close = reinterpret_cast<decltype(close)>(dlsym(library, "PLX9052_Close"));
        return count && open && read && close;
    }
};

} // namespace

class BrokeredLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void memberIsHandedRegion3();
    void outsiderGetsTheBrokersReason();
    void killedHolderGivesDecodingBack();
    void withoutBrokerTheDirectReasonStands();

private:
    void startBroker();
    ChildRun asUser(bool member, const std::function<int(Functions &)> &body);

    User m_user;
    QString m_groupName;
    std::optional<FixtureTree> m_tree;
    QTemporaryDir m_socketFolder;
    QString m_socket;
    QString m_library;
    QProcess m_broker;
};

void BrokeredLibrary::initTestCase()
{
    // A user without root who cannot open the card's files, and a group of
    // the machine's standing for the card group.
    const passwd *nobody = getpwnam("nobody");
    const group *users = getgrnam("users");
    QVERIFY2(geteuid() == 0, "the broker's peers are other users: run as root");
    QVERIFY(nobody && users);
    m_user = {nobody->pw_uid, users->gr_gid};
    m_groupName = QString::fromLocal8Bit(users->gr_name);
    QVERIFY(m_socketFolder.isValid());
    QCOMPARE(::chmod(m_socketFolder.path().toLocal8Bit().constData(), 0755), 0);
    m_socket = m_socketFolder.filePath(QStringLiteral("broker.socket"));
    // The build tree may be a folder only its owner can enter (a clone in mktemp -d's folder).
    m_library = m_socketFolder.filePath(QStringLiteral("libvorda.so"));
    QVERIFY(QFile::copy(QStringLiteral(VORDA_SYSFS_LIBRARY), m_library));
    QVERIFY(QFile::setPermissions(m_library,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
            | QFile::ReadGroup | QFile::ExeGroup));
}

void BrokeredLibrary::init()
{
    m_tree.emplace();
    m_tree->addPlxCard(kCard);
    QVERIFY(m_tree->isValid());
    qputenv("VORDA_SYSFS_ROOT", m_tree->deviceFolder().toLocal8Bit());
    qputenv("VORDA_BROKER_SOCKET", m_socket.toLocal8Bit());
    if (QTest::currentTestFunction() != QLatin1String("withoutBrokerTheDirectReasonStands"))
        startBroker();
}

void BrokeredLibrary::cleanup()
{
    if (m_broker.state() != QProcess::NotRunning) {
        m_broker.terminate();
        QVERIFY(m_broker.waitForFinished());
        QCOMPARE(m_broker.exitCode(), 0);
    }
    m_tree.reset();
}

void BrokeredLibrary::startBroker()
{
    m_broker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_broker.start(QStringLiteral(TARNWELL_BROKER),
        {"--socket", m_socket, "--devices", m_tree->deviceFolder(), "--group", m_groupName});
    QVERIFY(m_broker.waitForStarted());
    QTRY_VERIFY(QFileInfo(m_socket).exists());
}

ChildRun BrokeredLibrary::asUser(bool member, const std::function<int(Functions &)> &body)
{
    const std::vector<gid_t> groups
        = member ? std::vector<gid_t> {m_user.cardGroup} : std::vector<gid_t> {};
    return runInChild(
        [&] {
            Functions cards;
            if (!cards.load(m_library))
                return int(kNoLibrary);
            return body(cards);
        },
        m_user.uid, kChildLimit, groups);
}

void BrokeredLibrary::memberIsHandedRegion3()
{
    const quint16 expected = FixtureTree::patternWord(
        kCard, kRegisterRegion, m_tree->filePosition(kCard, kRegisterRegion, 0x10));
    const QString enable = m_tree->devicePath(kCard) + QStringLiteral("/enable");
    const ChildRun run = asUser(true, [&](Functions &cards) {
        int32_t handle = 0;
        if (cards.count(kPlxVendorId, kPlx9052DeviceId) != 1
            || cards.open(&handle, kPlxVendorId, kPlx9052DeviceId, 0, 0) != 1)
            return int(kNotOpened);
        if (static_cast<quint16>(cards.read(handle, kRegisterRegion, 0x10)) != expected)
            return int(kWrongWord);
        // Another region's file stays the kernel's: no word of it is read.
        if (static_cast<quint16>(cards.read(handle, 0, 0)) != 0xFFFF)
            return int(kOpenedAtAll);
        QFile state(enable);
        if (!state.open(QIODevice::ReadOnly) || state.readAll() != "1\n")
            return int(kStillOn);
        cards.close(handle);
        return int(kDone);
    });
    QVERIFY2(run.finished && run.exitCode == kDone,
        qPrintable(QString::number(run.exitCode) + ": " + run.stderrText));
    QTRY_COMPARE(m_tree->enableState(kCard), QByteArray("0\n"));
}

void BrokeredLibrary::outsiderGetsTheBrokersReason()
{
    const ChildRun run = asUser(false, [](Functions &cards) {
        int32_t handle = 0;
        return cards.open(&handle, kPlxVendorId, kPlx9052DeviceId, 0, 0) == 1 ? int(kOpenedAtAll)
                                                                              : int(kDone);
    });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, int(kDone));
    const QString expected = "libvorda: " + kCard + ": the card broker hands cards to members of "
        + "the group " + m_groupName + ", and uid " + QString::number(m_user.uid);
    QVERIFY2(run.stderrText.startsWith(expected.toLocal8Bit()), run.stderrText.constData());
    // The broker's reason stands alone: the direct open's is not said.
    QCOMPARE(run.stderrText.count('\n'), 1);
    QCOMPARE(m_tree->enableState(kCard), QByteArray("0\n"));
}

void BrokeredLibrary::killedHolderGivesDecodingBack()
{
    const ChildRun run = asUser(true, [](Functions &cards) {
        int32_t handle = 0;
        if (cards.open(&handle, kPlxVendorId, kPlx9052DeviceId, 0, 0) != 1)
            return int(kNotOpened);
        raise(SIGKILL);
        return int(kDone);
    });
    QVERIFY2(run.finished && run.signal == SIGKILL, run.stderrText.constData());
    QTRY_COMPARE(m_tree->enableState(kCard), QByteArray("0\n"));
}

void BrokeredLibrary::withoutBrokerTheDirectReasonStands()
{
    const ChildRun run = asUser(true, [](Functions &cards) {
        int32_t handle = 0;
        return cards.open(&handle, kPlxVendorId, kPlx9052DeviceId, 0, 0) == 1 ? int(kOpenedAtAll)
                                                                              : int(kDone);
    });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, int(kDone));
    QVERIFY2(run.stderrText.contains("cannot open " + m_tree->resourcePath(kCard, 3).toLocal8Bit()
                 + ": Permission denied"),
        run.stderrText.constData());
}

QTEST_APPLESS_MAIN(BrokeredLibrary)
#include "tst_brokeredlibrary.moc"
