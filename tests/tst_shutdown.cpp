#include "form1.h"
#include "module1.h"
#include "recordingcards.h"

#include <QPushButton>
#include <QTest>

class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void leavingClosesEverySlotOnce_data();
    void leavingClosesEverySlotOnce();
};

void TestShutdown::leavingClosesEverySlotOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<QStringList>("closes");

    const auto close
        = [](int index) { return QStringLiteral("Close %1").arg(RecordingCards::handleOf(index)); };
    const QStringList twoOpen {close(0), close(1), "Close 0", "Close 0", "Close 0"};
    QTest::newRow("two cards, Exit button") << 2 << true << twoOpen;
    QTest::newRow("two cards, window closed") << 2 << false << twoOpen;
    QTest::newRow("five cards, every close a real handle")
        << 5 << true << QStringList {close(0), close(1), close(2), close(3), close(4)};
}

void TestShutdown::leavingClosesEverySlotOnce()
{
    QFETCH(int, count);
    QFETCH(bool, byExit);
    QFETCH(QStringList, closes);

    RecordingCards cards;
    cards.count = static_cast<int16_t>(count);
    CardTable table;
    const std::unique_ptr<Form1> form = Module1::Main(cards, table);
    QVERIFY(form);
    cards.calls.clear();

    if (byExit)
        QTest::mouseClick(form->Command3, Qt::LeftButton);
    else
        QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    // A second close of the gone window hands nothing back again.
    form->close();
    QCOMPARE(cards.calls, closes);
    QCOMPARE(table.CardHandle[0], RecordingCards::handleOf(0));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
