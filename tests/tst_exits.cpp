#include "exitsignals.h"
#include "lastresortclose.h"
#include "recordingcards.h"

#include <QCoreApplication>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

class TestExits : public QObject
{
    Q_OBJECT
private slots:
    void lastResortClosesOnlyWhatTheWindowDidNot_data();
    void lastResortClosesOnlyWhatTheWindowDidNot();
    void waylandConnectionLossClosesTheCards_data();
    void waylandConnectionLossClosesTheCards();
    void signalLeavesThroughTheEventLoop_data();
    void signalLeavesThroughTheEventLoop();
    void writeToAClosedPipeFailsWithoutEndingTheProgram();
};

void TestExits::lastResortClosesOnlyWhatTheWindowDidNot_data()
{
    QTest::addColumn<bool>("windowClosed");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("closes");

    QTest::newRow("window not closed: five closes") << false << 1 << 5;
    QTest::newRow("window not closed, run twice: still five") << false << 2 << 5;
    QTest::newRow("window closed already: none") << true << 1 << 0;
}

void TestExits::lastResortClosesOnlyWhatTheWindowDidNot()
{
    QFETCH(bool, windowClosed);
    QFETCH(int, runs);
    QFETCH(int, closes);

    RecordingCards cards;
    CardTable table;
    table.CardHandle = {RecordingCards::handleOf(0), RecordingCards::handleOf(1), 0, 0, 0};
    LastResortClose lastResort(cards, table, [windowClosed] { return windowClosed; });
    for (int i = 0; i < runs; ++i)
        lastResort.run();

    QCOMPARE(cards.calls.size(), closes);
    if (closes)
        QCOMPARE(cards.calls.first(), QStringLiteral("Close %1").arg(RecordingCards::handleOf(0)));
}

void TestExits::waylandConnectionLossClosesTheCards_data()
{
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("closes");

    // Qt's Wayland platform calls _exit(1) right after these.
    QTest::newRow("compositor gone")
        << "The Wayland connection broke. Did the Wayland compositor die?" << 5;
    QTest::newRow("protocol error")
        << "The Wayland connection experienced a fatal error: Protocol error" << 5;
    QTest::newRow("another warning") << "QWidget::setMinimumSize: (/Form1) Negative sizes" << 0;
}

void TestExits::waylandConnectionLossClosesTheCards()
{
    QFETCH(QString, warning);
    QFETCH(int, closes);

    RecordingCards cards;
    CardTable table;
    {
        LastResortClose lastResort(cards, table, [] { return false; });
        qWarning("%s", qPrintable(warning));
        qWarning("%s", qPrintable(warning));
        QCOMPARE(cards.calls.size(), closes);
    }
    // Disarmed once gone.
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    QCOMPARE(cards.calls.size(), closes);
}

void TestExits::signalLeavesThroughTheEventLoop_data()
{
    QTest::addColumn<int>("number");

    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestExits::signalLeavesThroughTheEventLoop()
{
    QFETCH(int, number);

    int leaves = 0;
    {
        const ExitSignals exits([&leaves] { ++leaves; });
        // Handled, not the default action (which would end this test), and
        // not in the handler itself: nothing runs before the event loop.
        QCOMPARE(std::raise(number), 0);
        QCOMPARE(leaves, 0);
        QTRY_COMPARE(leaves, 1);
        // One signal, one leave.
        QCoreApplication::processEvents();
        QCOMPARE(leaves, 1);
    }
    struct sigaction restored
    {
    };
    QCOMPARE(::sigaction(number, nullptr, &restored), 0);
    QVERIFY(restored.sa_handler == SIG_DFL);
}

// As a display connection that broke: the write fails with EPIPE, and
// SIGPIPE's default action (the end of this test) is not taken.
void TestExits::writeToAClosedPipeFailsWithoutEndingTheProgram()
{
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    QCOMPARE(::close(ends[0]), 0);
    {
        const ExitSignals exits([] {});
        const char byte = 0;
        errno = 0;
        QCOMPARE(::write(ends[1], &byte, 1), ssize_t(-1));
        QCOMPARE(errno, EPIPE);
    }
    QCOMPARE(::close(ends[1]), 0);
    struct sigaction restored
    {
    };
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &restored), 0);
    QVERIFY(restored.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TestExits)
#include "tst_exits.moc"
