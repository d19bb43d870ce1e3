// The guard of both card libraries' exported functions: whatever the body throws, the function
// gives its answer for nothing done and says on stderr what failed, as "libvorda: ...".
#include "callguard.h"
#include "stderrcapture.h"

#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

class TestCallGuard : public QObject
{
    Q_OBJECT

private slots:
    void failureGivesNothingAndOneLine_data();
    void failureGivesNothingAndOneLine();
};

void TestCallGuard::failureGivesNothingAndOneLine_data()
{
    QTest::addColumn<std::function<int()>>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("no failure") << std::function<int()>([] { return 7; }) << 7 << QByteArray();
    QTest::newRow("a standard exception")
        << std::function<int()>([]() -> int { throw std::runtime_error("the tree went away"); })
        << -1 << QByteArray("libvorda: the tree went away\n");
    QTest::newRow("a failing allocation")
        << std::function<int()>([]() -> int { throw std::bad_alloc(); }) << -1
        << QByteArray("libvorda: std::bad_alloc\n");
    QTest::newRow("anything else") << std::function<int()>([]() -> int { throw 42; }) << -1
                                   << QByteArray("libvorda: unknown error\n");
}

void TestCallGuard::failureGivesNothingAndOneLine()
{
    QFETCH(std::function<int()>, body);
    QFETCH(int, result);
    QFETCH(QByteArray, said);
    StderrCapture capture;
    QCOMPARE(vorda::guarded(-1, body), result);
    QCOMPARE(capture.text(), said);
}

QTEST_APPLESS_MAIN(TestCallGuard)
#include "tst_callguard.moc"
