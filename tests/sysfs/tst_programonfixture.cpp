// The whole program, its window and start-up, on the real card library and
// a fixture tree named by VORDA_SYSFS_ROOT.
#include "fixturetree.h"
#include "form1.h"
#include "module1.h"
#include "recordedboxes.h"
#include "stderrcapture.h"
#include "vordalibrary.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

class TestProgramOnFixture : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void noCardSaysSo();
    void threeCardsAreReadAndWrittenInTheirResource3();
    void theWindowAndTheCommandNeverShareACard();

private:
    static void retype(QLineEdit *box, const QString &text);
};

void TestProgramOnFixture::cleanup()
{
    qunsetenv("VORDA_SYSFS_ROOT");
}

void TestProgramOnFixture::retype(QLineEdit *box, const QString &text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

void TestProgramOnFixture::noCardSaysSo()
{
    FixtureTree tree;
    tree.addDevice("0000:00:1f.0", 0x8086, 0x2918, {});
    QVERIFY(tree.isValid());
    qputenv("VORDA_SYSFS_ROOT", tree.deviceFolder().toLocal8Bit());

    RecordedBoxes boxes;
    VordaLibrary cards(VORDA_SYSFS_LIBRARY);
    CardTable table;
    QVERIFY(!Module1::Main(cards, table));
    QCOMPARE(boxes.texts, QStringList {"No Card is plugged in!"});
}

void TestProgramOnFixture::threeCardsAreReadAndWrittenInTheirResource3()
{
    FixtureTree tree;
    const QString cards[] = {"0000:02:00.0", "0000:03:00.0", "0000:04:00.0"};
    tree.addPlxCard(cards[2], FixtureBarKind::Memory);
    tree.addPlxCard(cards[0], FixtureBarKind::Memory);
    tree.addPlxCard(cards[1], FixtureBarKind::Io);
    QVERIFY(tree.isValid());
    qputenv("VORDA_SYSFS_ROOT", tree.deviceFolder().toLocal8Bit());
    QByteArray expected[3];
    for (int i = 0; i < 3; ++i)
        expected[i] = tree.fileBytes(cards[i], 3);

    RecordedBoxes boxes;
    {
        VordaLibrary library(VORDA_SYSFS_LIBRARY);
        CardTable table;
        const std::unique_ptr<Form1> form = Module1::Main(library, table);
        QVERIFY(form);
        QCOMPARE(form->Label7->text(), QStringLiteral(" 3块板卡插入！"));

        for (const int card : {1, 2}) {
            retype(form->Text4, QString::number(card));
            retype(form->Text5, "1B");
            retype(form->Text6, "BEEF");
            QTest::mouseClick(form->Command2, Qt::LeftButton);
            const qint64 at = tree.filePosition(cards[card], 3, 0x1B);
            expected[card][at] = char(0xEF);
            expected[card][at + 1] = char(0xBE);
        }

        retype(form->Text1, "0");
        retype(form->Text2, "FE");
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        const quint16 word
            = FixtureTree::patternWord(cards[0], 3, tree.filePosition(cards[0], 3, 0xFE));
        QCOMPARE(form->Label11->text(), QString::number(word, 16).toUpper());

        retype(form->Text1, "2");
        retype(form->Text2, "1B");
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QCOMPARE(form->Label11->text(), QStringLiteral("BEEF"));
        QVERIFY(form->close());
    }
    QCOMPARE(boxes.texts, QStringList());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tree.fileBytes(cards[i], 3), expected[i]);
    QCOMPARE(tree.enableState(cards[0]), QByteArray("0\n"));
}

// Each holds the cards it opened until it ends; the other is refused them,
// told who holds them.
void TestProgramOnFixture::theWindowAndTheCommandNeverShareACard()
{
    FixtureTree tree;
    const QString cards[] = {"0000:02:00.0", "0000:03:00.0"};
    for (const QString &card : cards)
        tree.addPlxCard(card, FixtureBarKind::Memory);
    QVERIFY(tree.isValid());
    qputenv("VORDA_SYSFS_ROOT", tree.deviceFolder().toLocal8Bit());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", QFileInfo(VORDA_SYSFS_LIBRARY).path());
    const auto startCommand = [&](QProcess &command, const QStringList &arguments) {
        command.setProcessEnvironment(environment);
        command.start(TARNWELLCTL, arguments);
        QVERIFY(command.waitForStarted());
    };

    RecordedBoxes boxes;
    {
        VordaLibrary library(VORDA_SYSFS_LIBRARY);
        CardTable table;
        const std::unique_ptr<Form1> form = Module1::Main(library, table);
        QVERIFY(form);
        QProcess read;
        startCommand(read, {"read", "1", "0"});
        QVERIFY(read.waitForFinished(60000));
        QCOMPARE(read.exitCode(), 1);
        const QByteArray said = read.readAllStandardError();
        QVERIFY2(
            said.contains(
                QStringLiteral("%1: in use by process %2 (").arg(cards[1]).arg(getpid()).toUtf8()),
            said.constData());
        QVERIFY(form->close());
    }

    QProcess watch;
    startCommand(watch, {"watch", "--interval", "3600000", "1", "0"});
    QVERIFY(watch.waitForReadyRead(60000));
    {
        StderrCapture capture;
        VordaLibrary library(VORDA_SYSFS_LIBRARY);
        CardTable table;
        QVERIFY(!Module1::Main(library, table));
        QVERIFY2(capture.text().contains(QStringLiteral("%1: in use by process %2 (tarnwellctl)")
                                             .arg(cards[1])
                                             .arg(watch.processId())
                                             .toUtf8()),
            capture.text().constData());
    }
    QCOMPARE(boxes.texts, QStringList {"Can't Open card1 !"});
    watch.terminate();
    QVERIFY(watch.waitForFinished(60000));
}

QTEST_MAIN(TestProgramOnFixture)
#include "tst_programonfixture.moc"
