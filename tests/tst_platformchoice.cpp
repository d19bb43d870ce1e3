#include "platformchoice.h"

#include <QTest>

class TestPlatformChoice : public QObject
{
    Q_OBJECT
private slots:
    void prefersXWhereThereIsADisplay_data();
    void prefersXWhereThereIsADisplay();
};

void TestPlatformChoice::prefersXWhereThereIsADisplay_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("chosen");

    QTest::newRow("GNOME on Wayland with XWayland: X, then Wayland")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("xcb;wayland");
    QTest::newRow("X session") << QByteArray() << QByteArray(":1") << QByteArray()
                               << QByteArray("xcb;wayland");
    QTest::newRow("Wayland without XWayland: Wayland, then X")
        << QByteArray() << QByteArray() << QByteArray("wayland-1") << QByteArray("wayland;xcb");
    QTest::newRow("the user's platform stands")
        << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray();
    QTest::newRow("the user's offscreen stands")
        << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("no display at all: Qt's own choice")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestPlatformChoice::prefersXWhereThereIsADisplay()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, chosen);

    QCOMPARE(choosePlatform({user, x, wayland}), chosen);
}

QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
