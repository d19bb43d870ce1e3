#include "screenplacement.h"

#include <QTest>

// The window as built at 96 dpi: client area 431 x 341 at the design
// position 319, 212; openbox's frame: 1 px borders and a 20 px title bar.
class TestScreenPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placesTheWholeWindowOnTheArea_data();
    void placesTheWholeWindowOnTheArea();
};

void TestScreenPlacement::placesTheWholeWindowOnTheArea_data()
{
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");

    const QRect design(319, 212, 431, 341);
    const QMargins openbox(1, 20, 1, 1);
    QTest::newRow("fits: design position kept")
        << design << openbox << QRect(0, 0, 1280, 1024) << QPoint(319, 212);
    QTest::newRow("fits, no frame known yet")
        << design << QMargins() << QRect(0, 0, 1280, 1024) << QPoint(319, 212);
    // Scale 2 on 1280 x 1024 is 640 x 512 logical pixels.
    QTest::newRow("scale 2 on 1280x1024: moved left and up just enough")
        << design << openbox << QRect(0, 0, 640, 512) << QPoint(640 - 1 - 431, 512 - 1 - 341);
    // Scale 2 on 1920 x 1080 is 960 x 540: only the bottom is cut.
    QTest::newRow("scale 2 on 1920x1080: moved up only")
        << design << openbox << QRect(0, 0, 960, 540) << QPoint(319, 540 - 1 - 341);
    QTest::newRow("scale 1.5 on 1280x1024: fits")
        << design << openbox << QRect(0, 0, 853, 683) << QPoint(319, 212);
    QTest::newRow("panel at the top: title bar kept below it")
        << QRect(319, 10, 431, 341) << openbox << QRect(0, 32, 1280, 992) << QPoint(319, 52);
    QTest::newRow("area off the origin: left edge held")
        << QRect(-50, 212, 431, 341) << openbox << QRect(0, 0, 1280, 1024) << QPoint(1, 212);
    QTest::newRow("second screen to the right")
        << QRect(1900, 212, 431, 341) << openbox << QRect(1280, 0, 800, 600)
        << QPoint(1280 + 800 - 1 - 431, 212);
    QTest::newRow("exactly fits: kept")
        << QRect(1, 20, 431, 341) << openbox << QRect(0, 0, 433, 362) << QPoint(1, 20);
    QTest::newRow("larger than the area: title bar and left edge at the area's start")
        << design << openbox << QRect(0, 0, 400, 300) << QPoint(1, 20);
}

void TestScreenPlacement::placesTheWholeWindowOnTheArea()
{
    QFETCH(QRect, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);

    QCOMPARE(placeOnScreen(client, frame, available), placed);
}

QTEST_APPLESS_MAIN(TestScreenPlacement)
#include "tst_screenplacement.moc"
