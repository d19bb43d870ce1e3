// The watch for the kernel's request to give a VFIO card back: a wait that
// cannot go on ends the watch with a line that names the card, not silently
// (nor in a loop that never sleeps).
#include "removalwatch.h"
#include "stderrcapture.h"

#include <QTest>

#include <atomic>

class TestRemovalWatch : public QObject
{
    Q_OBJECT
private slots:
    void requestEventThatCannotBeWaitedOnIsSaid();
};

void TestRemovalWatch::requestEventThatCannotBeWaitedOnIsSaid()
{
    // A descriptor number that no file has: poll answers POLLNVAL for it.
    constexpr int kNoFile = 1 << 20;
    std::atomic<bool> requested = false;
    StderrCapture capture;
    {
        const std::unique_ptr<RemovalWatch> watch
            = RemovalWatch::start("0000:03:00.0", kNoFile, [&] { requested = true; });
        QVERIFY(watch);
    }
    QCOMPARE(capture.text(),
        QByteArray("libvorda: 0000:03:00.0: stopped watching for the kernel's request to give the "
                   "card back (the request event cannot be waited on): a removal of the card now "
                   "waits until the program closes it\n"));
    QVERIFY(!requested);
}

QTEST_APPLESS_MAIN(TestRemovalWatch)
#include "tst_removalwatch.moc"
