#include "form1.h"
#include "module1.h"
#include "recordedboxes.h"
#include "recordingcards.h"
#include "twips.h"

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

    void controlsStandAtTheirDesign_data();
    void controlsStandAtTheirDesign();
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

void TestForm1::controlsStandAtTheirDesign_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("design");

    const auto row = [](const char *name, const char *kind, const char *in, const QString &text,
                         int left, int top, int width, int height) {
        QTest::newRow(name) << name << kind << in << text << QRect(left, top, width, height);
    };
    row("Label7", "QLabel", "Form1", QStringLiteral(" 2块板卡插入！"), 360, 120, 4335, 255);
    row("Frame2", "QGroupBox", "Form1", QStringLiteral("写卡"), 240, 480, 2655, 2655);
    row("Label4", "QLabel", "Frame2", QStringLiteral("卡号"), 480, 480, 495, 255);
    row("Text4", "QLineEdit", "Frame2", QStringLiteral("0"), 1440, 360, 735, 375);
    row("Label5", "QLabel", "Frame2", QStringLiteral("地址"), 480, 1080, 375, 255);
    row("Text5", "QLineEdit", "Frame2", QString(), 1440, 960, 735, 375);
    row("Label6", "QLabel", "Frame2", QStringLiteral("数值"), 480, 1680, 495, 255);
    row("Text6", "QLineEdit", "Frame2", QString(), 1440, 1560, 735, 375);
    row("Command2", "QPushButton", "Frame2", QStringLiteral("写"), 840, 2160, 735, 375);
    row("Frame1", "QGroupBox", "Form1", QStringLiteral("读卡"), 3480, 480, 2655, 2655);
    row("Label1", "QLabel", "Frame1", QStringLiteral("卡号"), 480, 480, 495, 255);
    row("Text1", "QLineEdit", "Frame1", QStringLiteral("0"), 1440, 360, 735, 405);
    row("Label2", "QLabel", "Frame1", QStringLiteral("地址"), 480, 1080, 495, 255);
    row("Text2", "QLineEdit", "Frame1", QString(), 1440, 960, 735, 405);
    row("Label3", "QLabel", "Frame1", QStringLiteral("数值"), 480, 1680, 495, 255);
    row("Label11", "QLabel", "Frame1", QString(), 1440, 1560, 735, 405);
    row("Command1", "QPushButton", "Frame1", QStringLiteral("读"), 840, 2160, 735, 375);
    row("Label8", "QLabel", "Form1", QStringLiteral("使用说明："), 240, 3480, 855, 255);
    row("Label9", "QLabel", "Form1",
        QStringLiteral("        1.  卡号编辑框中填入要测试的卡的号码，例如：要测试第1块卡就填0，"
                       "测试第2块卡就填1，依此类推。"),
        240, 3720, 5175, 375);
    row("Label10", "QLabel", "Form1",
        QStringLiteral("        2. 地址编辑框中填入相对地址的偏移量，即Offset，是一个十六进制数,"
                       "例如填入0A，具体数值见说明书寄存器功能描述部分。"),
        240, 4200, 5295, 495);
    row("Command3", "QPushButton", "Form1", QStringLiteral("退      出"), 5760, 3720, 375, 975);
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

void TestForm1::controlsStandAtTheirDesign()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, in);
    QFETCH(QString, text);
    QFETCH(QRect, design);

    const auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(control->inherits(qPrintable(kind)));
    QCOMPARE(control->parentWidget()->objectName(), in);
    QCOMPARE(textOf(control), text);
    QCOMPARE(control->geometry(),
        twipsRect(*m_form, design.x(), design.y(), design.width(), design.height()));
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
