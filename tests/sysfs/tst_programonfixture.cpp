// The whole program, its window and start-up, on the real card library and
// a fixture tree named by VORDA_SYSFS_ROOT.
#include "fixturetree.h"
#include "form1.h"
#include "module1.h"
#include "recordedboxes.h"
#include "vordalibrary.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestProgramOnFixture : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void noCardSaysSo();
    void threeCardsAreReadAndWrittenInTheirResource3();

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

QTEST_MAIN(TestProgramOnFixture)
#include "tst_programonfixture.moc"
