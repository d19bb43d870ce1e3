#include "form1.h"
#include "module1.h"
#include "recordedboxes.h"
#include "recordingcards.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>

class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsStandClearInsideTheirParent_data();
    void controlsStandClearInsideTheirParent();
    void captionsStandBesideTheirBoxes_data();
    void captionsStandBesideTheirBoxes();
    void readAndWriteFramesMatch_data();
    void readAndWriteFramesMatch();
    void windowHasItsDesignClientArea();
    void firstDisplay();
    void tabVisitsTheControlsInDesignOrder();
    void enterAndEscapePressNoButton_data();
    void enterAndEscapePressNoButton();
    void chosenFontIsInUse();
    void everyTextFitsItsBox();
    void failedStartShowsNoWindow();

private:
    RecordingCards m_cards;
    CardTable m_table;
    std::unique_ptr<Form1> m_form;
};

void TestForm1::init()
{
    m_cards = RecordingCards();
    m_cards.count = 2;
    m_form = Module1::Main(m_cards, m_table);
    QVERIFY(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestForm1::cleanup()
{
    m_form.reset();
}

void TestForm1::controlsStandClearInsideTheirParent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("text");

    const auto row = [](const char *name, const char *kind, const char *in, const QString &text) {
        QTest::newRow(name) << name << kind << in << text;
    };
    row("Label7", "QLabel", "Form1", QStringLiteral(" 2块板卡插入！"));
    row("Frame2", "QGroupBox", "Form1", QStringLiteral("写卡"));
    row("Label4", "QLabel", "Frame2", QStringLiteral("卡号"));
    row("Text4", "QLineEdit", "Frame2", QStringLiteral("0"));
    row("Label5", "QLabel", "Frame2", QStringLiteral("地址"));
    row("Text5", "QLineEdit", "Frame2", QString());
    row("Label6", "QLabel", "Frame2", QStringLiteral("数值"));
    row("Text6", "QLineEdit", "Frame2", QString());
    row("Command2", "QPushButton", "Frame2", QStringLiteral("写"));
    row("Frame1", "QGroupBox", "Form1", QStringLiteral("读卡"));
    row("Label1", "QLabel", "Frame1", QStringLiteral("卡号"));
    row("Text1", "QLineEdit", "Frame1", QStringLiteral("0"));
    row("Label2", "QLabel", "Frame1", QStringLiteral("地址"));
    row("Text2", "QLineEdit", "Frame1", QString());
    row("Label3", "QLabel", "Frame1", QStringLiteral("数值"));
    row("Label11", "QLabel", "Frame1", QString());
    row("Command1", "QPushButton", "Frame1", QStringLiteral("读"));
    row("Label8", "QLabel", "Form1", QStringLiteral("使用说明："));
    row("Label9", "QLabel", "Form1",
        QStringLiteral("        1.  卡号编辑框中填入要测试的卡的号码，例如：要测试第1块卡就填0，"
                       "测试第2块卡就填1，依此类推。"));
    row("Label10", "QLabel", "Form1",
        QStringLiteral("        2. 地址编辑框中填入相对地址的偏移量，即Offset，是一个十六进制数,"
                       "例如填入0A，具体数值见说明书寄存器功能描述部分。"));
    row("Command3", "QPushButton", "Form1", QStringLiteral("退      出"));
}

static QString textOf(const QWidget *control)
{
    if (auto label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto button = qobject_cast<const QPushButton *>(control))
        return button->text();
    return qobject_cast<const QGroupBox *>(control)->title();
}

// Each control shows its text in its frame, wholly inside the frame's area and clear of the
// other controls there.
void TestForm1::controlsStandClearInsideTheirParent()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, in);
    QFETCH(QString, text);

    const auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(control->inherits(qPrintable(kind)));
    const QWidget *parent = control->parentWidget();
    QCOMPARE(parent->objectName(), in);
    QCOMPARE(textOf(control), text);
    QVERIFY(!control->geometry().isEmpty());
    QVERIFY2(parent->rect().contains(control->geometry()), qPrintable(name + " leaves " + in));
    for (const QObject *child : parent->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(child);
        if (!sibling || sibling == control || sibling->objectName().isEmpty())
            continue;
        // Neighbours may share their edge's row of pixels, as the design has Label8 above Label9;
        // more is an overlap.
        const QRect shared = sibling->geometry() & control->geometry();
        QVERIFY2(shared.width() <= 1 || shared.height() <= 1,
            qPrintable(name + " overlaps " + sibling->objectName()));
    }
}

// A caption stands left of its box, on the box's row.
void TestForm1::captionsStandBesideTheirBoxes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box");
    QTest::newRow("write: card") << "Label4"
                                 << "Text4";
    QTest::newRow("write: offset") << "Label5"
                                   << "Text5";
    QTest::newRow("write: value") << "Label6"
                                  << "Text6";
    QTest::newRow("read: card") << "Label1"
                                << "Text1";
    QTest::newRow("read: offset") << "Label2"
                                  << "Text2";
    QTest::newRow("read: value") << "Label3"
                                 << "Label11";
}

void TestForm1::captionsStandBesideTheirBoxes()
{
    QFETCH(QString, caption);
    QFETCH(QString, box);
    const QRect captionPlace = m_form->findChild<QWidget *>(caption)->geometry();
    const QRect boxPlace = m_form->findChild<QWidget *>(box)->geometry();
    QVERIFY(captionPlace.right() < boxPlace.left());
    QVERIFY(captionPlace.center().y() >= boxPlace.top());
    QVERIFY(captionPlace.center().y() <= boxPlace.bottom());
}

// The read frame is the write frame's twin: each control at the same place in its frame.
void TestForm1::readAndWriteFramesMatch_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    QTest::newRow("frames") << "Frame2"
                            << "Frame1";
    QTest::newRow("card caption") << "Label4"
                                  << "Label1";
    QTest::newRow("card box") << "Text4"
                              << "Text1";
    QTest::newRow("offset caption") << "Label5"
                                    << "Label2";
    QTest::newRow("offset box") << "Text5"
                                << "Text2";
    QTest::newRow("value caption") << "Label6"
                                   << "Label3";
    QTest::newRow("value box") << "Text6"
                               << "Label11";
    QTest::newRow("button") << "Command2"
                            << "Command1";
}

void TestForm1::readAndWriteFramesMatch()
{
    QFETCH(QString, write);
    QFETCH(QString, read);
    const QWidget *writeControl = m_form->findChild<QWidget *>(write);
    const QWidget *readControl = m_form->findChild<QWidget *>(read);
    if (write.startsWith("Frame")) {
        QCOMPARE(readControl->size(), writeControl->size());
        QCOMPARE(readControl->y(), writeControl->y());
        QVERIFY(writeControl->geometry().right() < readControl->x());
    } else {
        QCOMPARE(readControl->pos(), writeControl->pos());
    }
}

void TestForm1::windowHasItsDesignClientArea()
{
    QCOMPARE(m_form->logicalDpiX(), 96);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tarnwell"));
    QCOMPARE(m_form->size(), QSize(431, 341));
    // It may grow (a maximize), never shrink below its design.
    QCOMPARE(m_form->minimumSize(), QSize(431, 341));
    QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(m_form->geometry().topLeft(), QPoint(319, 212));
}

void TestForm1::firstDisplay()
{
    QCOMPARE(QApplication::focusWidget(), m_form->Text5);
    QCOMPARE(m_form->Label11->frameShape(), QFrame::Box);
    QVERIFY(m_form->Label11->text().isEmpty());
    QCOMPARE(m_form->Label11->focusPolicy(), Qt::NoFocus);
}

void TestForm1::tabVisitsTheControlsInDesignOrder()
{
    const QStringList order {
        "Text6", "Text2", "Command2", "Command1", "Text4", "Text1", "Command3", "Text5"};
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void TestForm1::enterAndEscapePressNoButton_data()
{
    QTest::addColumn<QString>("focus");
    for (const char *name : {"Text5", "Text6", "Text2", "Text4", "Text1", "Command1", "Command2"})
        QTest::newRow(name) << name;
}

void TestForm1::enterAndEscapePressNoButton()
{
    QFETCH(QString, focus);
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QPushButton *button : m_form->findChildren<QPushButton *>())
        spies << std::make_shared<QSignalSpy>(button, &QPushButton::clicked);

    auto *target = m_form->findChild<QWidget *>(focus);
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(target, key);

    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
    QVERIFY(m_form->isVisible());
}

void TestForm1::chosenFontIsInUse()
{
    // The build's set-up installs the first choice, WenQuanYi Micro Hei.
    const QFontInfo window(m_form->font());
    QCOMPARE(window.family(), QStringLiteral("WenQuanYi Micro Hei"));
    QVERIFY2(window.pointSizeF() <= 9.0, qPrintable(QString::number(window.pointSizeF())));
    for (const QWidget *control : m_form->findChildren<QWidget *>()) {
        const QFontInfo used(control->font());
        QCOMPARE(used.family(), window.family());
        QCOMPARE(used.pointSizeF(), window.pointSizeF());
    }
}

void TestForm1::everyTextFitsItsBox()
{
    for (const QLabel *label : m_form->findChildren<QLabel *>()) {
        const QRect box = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(box.topLeft(), QSize(box.width(), 1000)), Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
            qPrintable(label->objectName()));
    }

    for (const QPushButton *button : m_form->findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect box
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect needed = button->fontMetrics().boundingRect(
            QRect(box.topLeft(), QSize(box.width(), 1000)), Qt::TextWordWrap, button->text());
        QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
            qPrintable(button->objectName()));
    }
    // The Exit caption stands 退 above 出.
    const QFontMetrics metrics = m_form->Command3->fontMetrics();
    QVERIFY(metrics
                .boundingRect(QRect(0, 0, m_form->Command3->width(), 1000), Qt::TextWordWrap,
                    m_form->Command3->text())
                .height()
        >= 2 * metrics.height());
}

void TestForm1::failedStartShowsNoWindow()
{
    RecordedBoxes boxes;
    RecordingCards cards;
    cards.count = 0;
    CardTable table;
    QVERIFY(!Module1::Main(cards, table));
    QCOMPARE(boxes.texts, QStringList {"No Card is plugged in!"});
    int windows = 0;
    for (const QWidget *window : QApplication::topLevelWidgets())
        windows += qobject_cast<const Form1 *>(window) != nullptr;
    QCOMPARE(windows, 1);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
