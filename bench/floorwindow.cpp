// The floor of tarnwell's start-up: its window as it first shows, the same
// controls, captions, places and font, written in one file with none of the
// program's own work around it: no card library, no font chosen by
// measuring, no accessibility set-up, no signal handling, no placement kept
// on the screen. The font is the one tarnwell picks with WenQuanYi Micro
// Hei (fonts-wqy-microhei) at 96 dpi. Its icon is looked up in the icon
// theme; built as iconlessfloor, it has none, which shows what tarnwell's
// own icon costs.
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace {

// Design measures are in twips, 1440 to the inch.
QRect twips(const QWidget &device, int left, int top, int width, int height)
{
    const auto x
        = [&](int value) { return int(std::lround(value * device.logicalDpiX() / 1440.0)); };
    const auto y
        = [&](int value) { return int(std::lround(value * device.logicalDpiY() / 1440.0)); };
    return QRect(x(left), y(top), x(width), y(height));
}

class WrapButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect contents
            = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        painter.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(),
            caption, QPalette::ButtonText);
    }
};

template<typename Control>
Control *place(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *control = new Control(text, parent);
    control->setGeometry(twips(*parent, left, top, width, height));
    return control;
}

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *made = place<QLabel>(parent, text, left, top, width, height);
    made->setWordWrap(true);
    made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return made;
}

void button(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *made = place<QPushButton>(parent, text, left, top, width, height);
    made->setAutoDefault(false);
}

void box(QWidget *frame, int top, int height)
{
    place<QLineEdit>(frame, QString(), 1440, top, 735, height);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnwell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwell"));
#ifndef FLOOR_WITHOUT_ICON
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tarnwell")));
#endif

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setGeometry(twips(window, 4785, 3180, 6465, 5115));
    label(&window, QStringLiteral(" 2块板卡插入！"), 360, 120, 4335, 255);

    auto *write = place<QGroupBox>(&window, QStringLiteral("写卡"), 240, 480, 2655, 2655);
    label(write, QStringLiteral("卡号"), 480, 480, 495, 255);
    place<QLineEdit>(write, QStringLiteral("0"), 1440, 360, 735, 375);
    label(write, QStringLiteral("地址"), 480, 1080, 375, 255);
    auto *offset = place<QLineEdit>(write, QString(), 1440, 960, 735, 375);
    label(write, QStringLiteral("数值"), 480, 1680, 495, 255);
    box(write, 1560, 375);
    button(write, QStringLiteral("写"), 840, 2160, 735, 375);

    auto *read = place<QGroupBox>(&window, QStringLiteral("读卡"), 3480, 480, 2655, 2655);
    label(read, QStringLiteral("卡号"), 480, 480, 495, 255);
    place<QLineEdit>(read, QStringLiteral("0"), 1440, 360, 735, 405);
    label(read, QStringLiteral("地址"), 480, 1080, 495, 255);
    box(read, 960, 405);
    label(read, QStringLiteral("数值"), 480, 1680, 495, 255);
    label(read, QString(), 1440, 1560, 735, 405)->setFrameStyle(QFrame::Box | QFrame::Plain);
    button(read, QStringLiteral("读"), 840, 2160, 735, 375);

    label(&window, QStringLiteral("使用说明："), 240, 3480, 855, 255);
    label(&window,
        QStringLiteral("        1.  卡号编辑框中填入要测试的卡的号码，例如：要测"
                       "试第1块卡就填0，测试第2块卡就填1，依此类推。"),
        240, 3720, 5175, 375);
    label(&window,
        QStringLiteral("        2. 地址编辑框中填入相对地址的偏移量，即Offset，"
                       "是一个十六进制数,例如填入0A，具体数值见说明书寄存器功"
                       "能描述部分。"),
        240, 4200, 5295, 495);
    place<WrapButton>(&window, QStringLiteral("退      出"), 5760, 3720, 375, 975)
        ->setAutoDefault(false);

    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(7.75);
    window.setFont(font);
    offset->setFocus();
    window.show();
    return QApplication::exec();
}
