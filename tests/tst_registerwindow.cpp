#include "alertsound.h"
#include "form1.h"
#include "module1.h"
#include "recordedboxes.h"
#include "vordalibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The window's commands on real loaded libraries: the simulated cards, a
// library that lacks PLX9052_ReadWord and one of the five functions alone
// (SIM_LIBRARY, NOREADWORD_LIBRARY, FIVEFUNCTIONS_LIBRARY).
class TestRegisterWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writtenWordReadsBack();
    void statusLineToolTipNamesTheLibraryFileAndTheCards_data();
    void statusLineToolTipNamesTheLibraryFileAndTheCards();
    void unfitValueIsRefusedAndWritesNothing();
    void refusalKeepsTheWordShown();
    void onlyOffsetAndValueBoxesAreFiltered_data();
    void onlyOffsetAndValueBoxesAreFiltered();
    void missingReadFunctionEndsTheProgramAtTheFirstRead();
    void failedReadEmptiesTheWordAndTellsWhy();
    void failedWriteTellsWhy();
    void libraryWithoutReasonsWorksAsBefore();

private:
    void start(const char *library);
    static void retype(QLineEdit *box, const QString &text);
    QString readBack(const QString &card, const QString &offset);

    std::unique_ptr<VordaLibrary> m_cards;
    CardTable m_table;
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<RecordedBoxes> m_boxes;
    int m_beeps = 0;
};

void TestRegisterWindow::init()
{
    m_beeps = 0;
    setAlertSoundFunction([this] { ++m_beeps; });
    m_boxes = std::make_unique<RecordedBoxes>();
}

void TestRegisterWindow::cleanup()
{
    m_form.reset();
    m_cards.reset();
    m_boxes.reset();
    setAlertSoundFunction({});
    qunsetenv("VORDA_SIM_FAIL_ACCESS");
    qunsetenv("VORDA_SIM_CARDS");
    qunsetenv("VORDA_SIM_EEPROM");
}

void TestRegisterWindow::start(const char *library)
{
    m_cards = std::make_unique<VordaLibrary>(library);
    m_form = Module1::Main(*m_cards, m_table);
    QVERIFY(m_form);
}

void TestRegisterWindow::retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

QString TestRegisterWindow::readBack(const QString &card, const QString &offset)
{
    retype(m_form->Text1, card);
    retype(m_form->Text2, offset);
    QTest::mouseClick(m_form->Command1, Qt::LeftButton);
    return m_form->Label11->text();
}

void TestRegisterWindow::statusLineToolTipNamesTheLibraryFileAndTheCards_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<QByteArray>("eeprom"); // VORDA_SIM_EEPROM
    QTest::addColumn<QString>("toolTip");
    const QString sound = "\n    local space 1 enabled, 16-bit bus; EEPROM present";
    QString seven = SIM_LIBRARY;
    for (int card = 0; card < 5; ++card)
        seven += QStringLiteral("\ncard %1: sim:%1, subsystem 10b5:9050, revision 02, simulated, "
                                "region 3 memory 256 bytes, decoding on")
                     .arg(card)
            + sound;
    QTest::newRow("simulated cards, each described")
        << QByteArray(SIM_LIBRARY) << QByteArray("2") << QByteArray()
        << QStringLiteral(SIM_LIBRARY "\ncard 0: sim:0, subsystem 10b5:9050, revision 02, "
                                      "simulated, region 3 memory 256 bytes, decoding on")
            + sound
            + "\ncard 1: sim:1, subsystem 10b5:9050, revision 02, simulated, region 3 memory 256 "
              "bytes, decoding on"
            + sound;
    QTest::newRow("only the opened of seven")
        << QByteArray(SIM_LIBRARY) << QByteArray("7") << QByteArray() << seven;
    QTest::newRow("a blank EEPROM")
        << QByteArray(SIM_LIBRARY) << QByteArray("1") << QByteArray("blank")
        << QStringLiteral(
               SIM_LIBRARY "\ncard 0: sim:0, subsystem 0000:0000, revision 02, simulated, "
                           "no region 3"
                           "\n    local space 1 not set up (LAS1RR is 0); no EEPROM "
                           "loaded, registers at the chip's defaults");
    QTest::newRow("a library that describes no card")
        << QByteArray(FIVEFUNCTIONS_LIBRARY) << QByteArray() << QByteArray()
        << QStringLiteral(FIVEFUNCTIONS_LIBRARY "\ncard 0: the card library describes no card");
}

void TestRegisterWindow::statusLineToolTipNamesTheLibraryFileAndTheCards()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, cards);
    QFETCH(QByteArray, eeprom);
    QFETCH(QString, toolTip);
    if (!cards.isEmpty())
        qputenv("VORDA_SIM_CARDS", cards);
    if (!eeprom.isEmpty())
        qputenv("VORDA_SIM_EEPROM", eeprom);
    start(library.constData());
    QCOMPARE(m_form->Label7->toolTip(), toolTip);
}

void TestRegisterWindow::writtenWordReadsBack()
{
    start(SIM_LIBRARY);
    const QString before = readBack("0", "10");
    retype(m_form->Text4, "1");
    retype(m_form->Text5, "10");
    retype(m_form->Text6, "BEEF");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);

    QCOMPARE(readBack("1", "10"), QStringLiteral("BEEF"));
    QCOMPARE(readBack("0", "10"), before);
    QCOMPARE(m_boxes->texts, QStringList());
    QCOMPARE(m_beeps, 0);
}

void TestRegisterWindow::unfitValueIsRefusedAndWritesNothing()
{
    start(SIM_LIBRARY);
    const QString before = readBack("0", "20");
    retype(m_form->Text5, "20");
    retype(m_form->Text6, "10000");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);

    QCOMPARE(m_boxes->texts, QStringList {QStringLiteral("数值超限!")});
    QVERIFY(m_form->isVisible());
    QCOMPARE(readBack("0", "20"), before);
}

void TestRegisterWindow::refusalKeepsTheWordShown()
{
    start(SIM_LIBRARY);
    const QString shown = readBack("1", "2");
    QVERIFY(!shown.isEmpty());
    QCOMPARE(readBack("1", "FF"), shown);
    QCOMPARE(readBack("2", "2"), shown);
    QCOMPARE(
        m_boxes->texts, QStringList({QStringLiteral("端口超限!"), QStringLiteral("板卡超限!")}));
}

// A typed g, then a pasted zz1: the offset and value boxes keep the 1 alone,
// each refusal sounding twice; the card-number boxes take both.
void TestRegisterWindow::onlyOffsetAndValueBoxesAreFiltered_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");
    QTest::newRow("read offset") << "Text2"
                                 << "1" << 4;
    QTest::newRow("write offset") << "Text5"
                                  << "1" << 4;
    QTest::newRow("write value") << "Text6"
                                 << "1" << 4;
    QTest::newRow("read card number") << "Text1"
                                      << "0gzz1" << 0;
    QTest::newRow("write card number") << "Text4"
                                       << "0gzz1" << 0;
}

void TestRegisterWindow::onlyOffsetAndValueBoxesAreFiltered()
{
    QFETCH(QString, box);
    QFETCH(QString, after);
    QFETCH(int, beeps);
    start(SIM_LIBRARY);
    auto *edit = m_form->findChild<QLineEdit *>(box);
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_G);
    QApplication::clipboard()->setText(QStringLiteral("zz1"));
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(edit->text(), after);
    QCOMPARE(m_beeps, beeps);
}

void TestRegisterWindow::missingReadFunctionEndsTheProgramAtTheFirstRead()
{
    start(NOREADWORD_LIBRARY);
    retype(m_form->Text6, "1");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);
    QCOMPARE(m_boxes->texts, QStringList());

    QTimer::singleShot(0, m_form->Command1, &QPushButton::click);
    QCOMPARE(QApplication::exec(), 2);
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts[0].startsWith("!") && m_boxes->texts[0].contains(NOREADWORD_LIBRARY)
            && m_boxes->texts[0].contains("PLX9052_ReadWord"),
        qPrintable(m_boxes->texts[0]));
    QVERIFY(m_form->Label11->text().isEmpty());
    QVERIFY(m_cards->failed());
}

namespace {
const QString kFailedCard1
    = QStringLiteral("simulated card 1: every access fails (VORDA_SIM_FAIL_ACCESS)");
} // namespace

void TestRegisterWindow::failedReadEmptiesTheWordAndTellsWhy()
{
    qputenv("VORDA_SIM_FAIL_ACCESS", "1");
    start(SIM_LIBRARY);
    QVERIFY(!readBack("0", "10").isEmpty());
    QCOMPARE(m_boxes->texts, QStringList());

    QCOMPARE(readBack("1", "10"), QString());
    QCOMPARE(m_boxes->texts, QStringList {QStringLiteral("读卡失败!\n") + kFailedCard1});
    QVERIFY(m_form->isVisible());
    QVERIFY(!readBack("0", "10").isEmpty());
    QCOMPARE(m_boxes->texts.size(), 1);
}

void TestRegisterWindow::failedWriteTellsWhy()
{
    qputenv("VORDA_SIM_FAIL_ACCESS", "1");
    start(SIM_LIBRARY);
    const QString shown = readBack("0", "10");
    retype(m_form->Text4, "1");
    retype(m_form->Text5, "10");
    retype(m_form->Text6, "BEEF");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);

    QCOMPARE(m_boxes->texts, QStringList {QStringLiteral("写卡失败!\n") + kFailedCard1});
    QCOMPARE(m_form->Label11->text(), shown);
    retype(m_form->Text4, "0");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);
    QCOMPARE(m_boxes->texts.size(), 1);
    QCOMPARE(readBack("0", "10"), QStringLiteral("BEEF"));
}

void TestRegisterWindow::libraryWithoutReasonsWorksAsBefore()
{
    start(FIVEFUNCTIONS_LIBRARY);
    QCOMPARE(readBack("0", "10"), QStringLiteral("1234"));
    retype(m_form->Text6, "1");
    QTest::mouseClick(m_form->Command2, Qt::LeftButton);
    QCOMPARE(m_boxes->texts, QStringList());
    QVERIFY(!m_cards->failed());
}

QTEST_MAIN(TestRegisterWindow)
#include "tst_registerwindow.moc"
