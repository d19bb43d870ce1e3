// The SIGBUS guard around the library's own accesses: it fails the access it
// guards, and hands every other SIGBUS to what handled SIGBUS before it.
// Each row runs in a child process of its own, so that the guard is put in
// place there, over the row's handler, at its first guarded access.
#include "sigbusguard.h"

#include <QTest>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Before { Default, Ignored, SigInfoHandler, PlainHandler };
enum class Fault {
    InGuardedLoad,
    InGuardedStore,
    // A card withdrawn for good faults at every access: each must fail alone.
    TwiceInGuardedAccesses,
    OutsideAfterTwoGuarded,
    OutsideTheGuard,
    SentByKill,
};

constexpr int kGuardFailedTheAccess = 10;
constexpr int kSigInfoHandlerRan = 11;
constexpr int kPlainHandlerRan = 12;
constexpr int kCarriedOn = 13;
constexpr int kSetUpFailed = 14;

void sigInfoHandler(int, siginfo_t *info, void *)
{
    _exit(info->si_code == BUS_ADRERR || info->si_code == SI_USER ? kSigInfoHandlerRan : 1);
}

void plainHandler(int)
{
    _exit(kPlainHandlerRan);
}

// The child: its pages are a file's first page, which exists, and the page
// past the file's end, whose every access raises SIGBUS.
[[noreturn]] void runChild(Before before, Fault fault)
{
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A SIGBUS that nothing handles for good repeats at its instruction for
    // ever; the alarm ends such a child, and the row fails on its signal.
    alarm(20);
    const long page = sysconf(_SC_PAGESIZE);
    FILE *file = tmpfile();
    if (!file || ftruncate(fileno(file), page) != 0)
        _exit(kSetUpFailed);
    void *mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0);
    if (mapped == MAP_FAILED)
        _exit(kSetUpFailed);
    auto *present = static_cast<unsigned char *>(mapped);
    unsigned char *pastTheEnd = present + page;

    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    switch (before) {
    case Before::Default:
        action.sa_handler = SIG_DFL;
        break;
    case Before::Ignored:
        action.sa_handler = SIG_IGN;
        break;
    case Before::SigInfoHandler:
        action.sa_sigaction = sigInfoHandler;
        action.sa_flags = SA_SIGINFO;
        break;
    case Before::PlainHandler:
        action.sa_handler = plainHandler;
        break;
    }
    sigaction(SIGBUS, &action, nullptr);

    // The first guarded access puts the guard in place; this one succeeds.
    uint16_t word = 0;
    if (!guardedStore(present + 1, 0xBEEF) || !guardedLoad(present + 1, word) || word != 0xBEEF)
        _exit(kSetUpFailed);

    switch (fault) {
    case Fault::InGuardedLoad:
        if (!guardedLoad(pastTheEnd + 2, word))
            _exit(kGuardFailedTheAccess);
        break;
    case Fault::InGuardedStore:
        // Across the end of the file: the word's second byte faults.
        if (!guardedStore(pastTheEnd - 1, 0x1234))
            _exit(kGuardFailedTheAccess);
        break;
    case Fault::TwiceInGuardedAccesses:
        if (!guardedLoad(pastTheEnd + 2, word) && !guardedStore(pastTheEnd + 4, 0x1234))
            _exit(kGuardFailedTheAccess);
        break;
    case Fault::OutsideAfterTwoGuarded:
        if (guardedLoad(pastTheEnd + 2, word) || guardedStore(pastTheEnd + 4, 0x1234))
            _exit(kSetUpFailed);
        word = *static_cast<volatile unsigned char *>(pastTheEnd);
        break;
    case Fault::OutsideTheGuard:
        word = *static_cast<volatile unsigned char *>(pastTheEnd);
        break;
    case Fault::SentByKill:
        kill(getpid(), SIGBUS);
        break;
    }
    _exit(kCarriedOn);
}

} // namespace

Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Fault)

class TestSigbusGuard : public QObject
{
    Q_OBJECT

private slots:
    void eachSigbusGoesWhereItBelongs_data();
    void eachSigbusGoesWhereItBelongs();
};

void TestSigbusGuard::eachSigbusGoesWhereItBelongs_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("exitCode"); // 0: killed by SIGBUS

    QTest::newRow("guarded load fails, over the default action")
        << Before::Default << Fault::InGuardedLoad << kGuardFailedTheAccess;
    QTest::newRow("guarded store fails, over the default action")
        << Before::Default << Fault::InGuardedStore << kGuardFailedTheAccess;
    QTest::newRow("guarded load fails, over a handler")
        << Before::SigInfoHandler << Fault::InGuardedLoad << kGuardFailedTheAccess;
    QTest::newRow("two guarded faults in a row fail their accesses, over the default action")
        << Before::Default << Fault::TwiceInGuardedAccesses << kGuardFailedTheAccess;
    QTest::newRow("fault outside the guard after two guarded ones goes to the handler before")
        << Before::SigInfoHandler << Fault::OutsideAfterTwoGuarded << kSigInfoHandlerRan;
    QTest::newRow("fault outside the guard, default action: killed")
        << Before::Default << Fault::OutsideTheGuard << 0;
    QTest::newRow("fault outside the guard, ignored: killed all the same")
        << Before::Ignored << Fault::OutsideTheGuard << 0;
    QTest::newRow("fault outside the guard goes to the siginfo handler before")
        << Before::SigInfoHandler << Fault::OutsideTheGuard << kSigInfoHandlerRan;
    QTest::newRow("fault outside the guard goes to the plain handler before")
        << Before::PlainHandler << Fault::OutsideTheGuard << kPlainHandlerRan;
    QTest::newRow("sent by kill, default action: killed")
        << Before::Default << Fault::SentByKill << 0;
    QTest::newRow("sent by kill goes to the handler before")
        << Before::SigInfoHandler << Fault::SentByKill << kSigInfoHandlerRan;
    QTest::newRow("sent by kill, ignored: carried on")
        << Before::Ignored << Fault::SentByKill << kCarriedOn;
}

void TestSigbusGuard::eachSigbusGoesWhereItBelongs()
{
    QFETCH(Before, before);
    QFETCH(Fault, fault);
    QFETCH(int, exitCode);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        runChild(before, fault);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    if (exitCode == 0) {
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGBUS);
    } else {
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), exitCode);
    }
}

QTEST_APPLESS_MAIN(TestSigbusGuard)
#include "tst_sigbusguard.moc"
