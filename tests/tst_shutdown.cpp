#include "form1.h"
#include "module1.h"
#include "recordingcards.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTest>

// How the user leaves. A second close() of a closed window sends no close
// event under Qt 6.4, so the window's own guard is reached only by two
// close events sent directly, as a window manager may deliver them.
enum class Leaving { ExitButton, WindowClosed, TwoCloseEvents };
Q_DECLARE_METATYPE(Leaving)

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
    QTest::addColumn<Leaving>("leaving");
    QTest::addColumn<QStringList>("closes");

    const auto close
        = [](int index) { return QStringLiteral("Close %1").arg(RecordingCards::handleOf(index)); };
    const QStringList twoOpen {close(0), close(1), "Close 0", "Close 0", "Close 0"};
    QTest::newRow("two cards, Exit button") << 2 << Leaving::ExitButton << twoOpen;
    QTest::newRow("two cards, window closed") << 2 << Leaving::WindowClosed << twoOpen;
    QTest::newRow("two cards, two close events") << 2 << Leaving::TwoCloseEvents << twoOpen;
    QTest::newRow("five cards, every close a real handle")
        << 5 << Leaving::ExitButton
        << QStringList {close(0), close(1), close(2), close(3), close(4)};
}

void TestShutdown::leavingClosesEverySlotOnce()
{
    QFETCH(int, count);
    QFETCH(Leaving, leaving);
    QFETCH(QStringList, closes);

    RecordingCards cards;
    cards.count = static_cast<int16_t>(count);
    CardTable table;
    const std::unique_ptr<Form1> form = Module1::Main(cards, table);
    QVERIFY(form);
    cards.calls.clear();

    switch (leaving) {
    case Leaving::ExitButton:
        QTest::mouseClick(form->Command3, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        break;
    case Leaving::WindowClosed:
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        break;
    case Leaving::TwoCloseEvents:
        for (int i = 0; i < 2; ++i) {
            QCloseEvent event;
            QCoreApplication::sendEvent(form.get(), &event);
            QVERIFY(event.isAccepted());
        }
        break;
    }
    // A second close of the gone window hands nothing back again.
    form->close();
    QCOMPARE(cards.calls, closes);
    QCOMPARE(table.CardHandle[0], RecordingCards::handleOf(0));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
