#include "recordingcards.h"
#include "startup.h"

#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void startsFromTheCount_data();
    void startsFromTheCount();
};

void TestStartup::startsFromTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("failingOpen");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("showWindow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("handles");

    const int none = -1;
    const int h0 = RecordingCards::handleOf(0), h1 = RecordingCards::handleOf(1),
              h2 = RecordingCards::handleOf(2), h3 = RecordingCards::handleOf(3),
              h4 = RecordingCards::handleOf(4);
    QTest::newRow("no card: message, no open")
        << 0 << none << QStringList() << false << "No Card is plugged in!"
        << QList<int> {0, 0, 0, 0, 0};
    QTest::newRow("one card opens card 0 alone")
        << 1 << none << QStringList {"0"} << true << QStringLiteral(" 1块板卡插入！")
        << QList<int> {h0, 0, 0, 0, 0};
    QTest::newRow("three cards open in order, slots 3 and 4 stay 0")
        << 3 << none << QStringList {"0", "1", "2"} << true << QStringLiteral(" 3块板卡插入！")
        << QList<int> {h0, h1, h2, 0, 0};
    QTest::newRow("seven cards: five opened, seven reported")
        << 7 << none << QStringList {"0", "1", "2", "3", "4"} << true
        << QStringLiteral(" 7块板卡插入！") << QList<int> {h0, h1, h2, h3, h4};
    QTest::newRow("negative count opens card 0 and shows the minus sign")
        << -3 << none << QStringList {"0"} << true << QStringLiteral("-3块板卡插入！")
        << QList<int> {h0, 0, 0, 0, 0};
    QTest::newRow("card 2 of 4 fails: card 3 untried, earlier kept open")
        << 4 << 2 << QStringList {"0", "1", "2"} << false << "Can't Open card2 !"
        << QList<int> {h0, h1, 0, 0, 0};
    QTest::newRow("card 0 fails") << 2 << 0 << QStringList {"0"} << false << "Can't Open card0 !"
                                  << QList<int> {0, 0, 0, 0, 0};
    QTest::newRow("card 4 fails") << 5 << 4 << QStringList {"0", "1", "2", "3", "4"} << false
                                  << "Can't Open card4 !" << QList<int> {h0, h1, h2, h3, 0};
}

void TestStartup::startsFromTheCount()
{
    QFETCH(int, count);
    QFETCH(int, failingOpen);
    QFETCH(QStringList, opened);
    QFETCH(bool, showWindow);
    QFETCH(QString, text);
    QFETCH(QList<int>, handles);

    RecordingCards cards;
    cards.count = static_cast<int16_t>(count);
    cards.failingOpens = {failingOpen};
    CardTable table;

    const StartupResult result = startCards(cards, table);

    QStringList expected {"CountCards 10b5 9050"};
    for (const QString &index : opened)
        expected << QStringLiteral("Open 10b5 9050 %1 0").arg(index);
    QCOMPARE(cards.calls, expected);
    QCOMPARE(result.showWindow, showWindow);
    QCOMPARE(result.text, text);
    QCOMPARE(table.CardCount, count);
    QCOMPARE(QList<int>(table.CardHandle.begin(), table.CardHandle.end()), handles);
}

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
