// One row of the font table (fonts_table.py runs it once per font package
// and scale factor, with fontconfig limited to that package): the window's
// font really in use is the expected family, it has every character the
// window shows, and every caption fits its box, the instruction labels and
// the Exit button on two lines. With TARNWELL_KEPT_SIZE set, each window
// starts from that size as if kept from an earlier start.

#include "captionsizefile.h"
#include "fontchoice.h"
#include "form1.h"
#include "module1.h"
#include "recordingcards.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTest>

#include <cstdio>

class TestFontRow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fontInUseIsTheExpectedFamily();
    void fontHasEveryCharacter();
    void everyCaptionFitsItsBox();
    void sizeIsTheLargestThatFits();
    void pixelSizesAreTheOnesQtGives();
    void twoLineCaptionsTakeTwoLines_data();
    void twoLineCaptionsTakeTwoLines();
    void keepsTheSizeItChose();

private:
    bool everyCaptionFitsAt(double size) const;

    RecordingCards m_cards;
    CardTable m_table;
    std::unique_ptr<Form1> m_form;
};

namespace {

CaptionSetting settingOf(const QWidget &window)
{
    return {qEnvironmentVariable("TARNWELL_EXPECT_FAMILY"), window.logicalDpiY(),
        window.devicePixelRatioF()};
}

} // namespace

void TestFontRow::init()
{
    bool planted = false;
    const double kept = qEnvironmentVariable("TARNWELL_KEPT_SIZE").toDouble(&planted);
    if (planted)
        keepCaptionSize(settingOf(QWidget()), kept);
    m_cards = RecordingCards();
    m_cards.count = 2;
    m_form = Module1::Main(m_cards, m_table);
    QVERIFY(m_form);
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFontRow::cleanup()
{
    const QString grab = qEnvironmentVariable("TARNWELL_GRAB");
    if (!grab.isEmpty())
        m_form->grab().save(grab);
    m_form.reset();
}

void TestFontRow::fontInUseIsTheExpectedFamily()
{
    const QFontInfo used(m_form->Label9->font());
    std::printf("font in use: %s %.2f pt\n", qPrintable(used.family()), used.pointSizeF());
    QCOMPARE(used.family(), qEnvironmentVariable("TARNWELL_EXPECT_FAMILY"));
    QVERIFY2(used.pointSizeF() <= 9.0, qPrintable(QString::number(used.pointSizeF())));
}

void TestFontRow::fontHasEveryCharacter()
{
    for (const QWidget *control : m_form->findChildren<QWidget *>()) {
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(control))
            text = label->text();
        else if (const auto *button = qobject_cast<const QPushButton *>(control))
            text = button->text();
        // The Chinese characters from the family in use; ASCII may come
        // from the Latin fallback (Droid Sans Fallback has none).
        const QRawFont raw = QRawFont::fromFont(control->font());
        for (const uint character : text.toUcs4()) {
            QVERIFY2(
                character < 0x80 || QChar::isSpace(character) || raw.supportsCharacter(character),
                qPrintable(control->objectName() + QStringLiteral(": U+")
                    + QString::number(character, 16)));
        }
    }
}

void TestFontRow::everyCaptionFitsItsBox()
{
    // Measured the way the label lays itself out, not the way the window chose.
    for (const QLabel *label : m_form->findChildren<QLabel *>()) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
            qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                           .arg(label->objectName())
                           .arg(label->heightForWidth(label->width()))
                           .arg(label->height())));
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, label->contentsRect().width(), 1000), Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= label->contentsRect().width(), qPrintable(label->objectName()));
    }
    for (const QPushButton *button : m_form->findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect box
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect needed = button->fontMetrics().boundingRect(
            QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, button->text());
        QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
            qPrintable(button->objectName()));
    }
}

bool TestFontRow::everyCaptionFitsAt(double size) const
{
    QFont font = m_form->font();
    font.setPointSizeF(size);
    const QFontMetrics metrics(font, m_form.get());
    const auto fits = [&metrics](const QRect &box, const QString &text) {
        const QRect needed
            = metrics.boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    };
    for (const QLabel *label : m_form->findChildren<QLabel *>()) {
        if (!fits(label->contentsRect(), label->text()))
            return false;
    }
    for (const QPushButton *button : m_form->findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        if (!fits(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                button->text()))
            return false;
    }
    return true;
}

void TestFontRow::sizeIsTheLargestThatFits()
{
    // The window measures few sizes; none passed over may have fitted.
    const SizeRange range;
    const double size = m_form->font().pointSizeF();
    QVERIFY(everyCaptionFitsAt(size));
    if (size < range.largest)
        QVERIFY2(!everyCaptionFitsAt(size + range.step),
            qPrintable(QStringLiteral("%1 pt fits too").arg(size + range.step)));
}

void TestFontRow::pixelSizesAreTheOnesQtGives()
{
    const SizeRange range;
    const int dpi = m_form->logicalDpiY();
    for (double size = range.smallest; size <= range.largest; size += range.step) {
        QFont font = m_form->font();
        font.setPointSizeF(size);
        QCOMPARE(pixelSizeOf(size, dpi), QFontInfo(QFont(font, m_form.get())).pixelSize());
    }
}

void TestFontRow::twoLineCaptionsTakeTwoLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("instruction 1") << "Label9";
    QTest::newRow("instruction 2") << "Label10";
    QTest::newRow("Exit, 退 above 出") << "Command3";
}

void TestFontRow::twoLineCaptionsTakeTwoLines()
{
    QFETCH(QString, name);
    const auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    const QString text = qobject_cast<const QLabel *>(control)
        ? qobject_cast<const QLabel *>(control)->text()
        : qobject_cast<const QPushButton *>(control)->text();
    int width = control->width();
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        width = button->style()
                    ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                    .width();
    }
    const QFontMetrics metrics = control->fontMetrics();
    const int height
        = metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text).height();
    QCOMPARE(qRound(double(height) / metrics.lineSpacing()), 2);
}

void TestFontRow::keepsTheSizeItChose()
{
    QCOMPARE(lastCaptionSize(settingOf(*m_form)), m_form->font().pointSizeF());
}

QTEST_MAIN(TestFontRow)
#include "tst_fontrow.moc"
