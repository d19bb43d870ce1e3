#include "form1.h"

#include "announce.h"
#include "captionfont.h"
#include "commands.h"
#include "fatalerror.h"
#include "form1accessibility.h"
#include "hexkeyfilter.h"
#include "hexpastefilter.h"
#include "onscreen.h"
#include "showinfo.h"
#include "shutdown.h"
#include "twips.h"
#include "wrapbutton.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Design
{
    const char *name;
    QString text;
    int left, top, width, height;
};

template<typename Control> Control *place(QWidget *parent, const Design &design)
{
    auto *control = new Control(design.text, parent);
    control->setObjectName(QString::fromLatin1(design.name));
    control->setGeometry(twipsRect(*parent, design.left, design.top, design.width, design.height));
    return control;
}

QLabel *placeLabel(QWidget *parent, const Design &design)
{
    auto *label = place<QLabel>(parent, design);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *withoutDefault(QPushButton *button)
{
    // Enter and Escape press no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

Form1::Form1(CardApi &cards, const CardTable &table, QWidget *parent)
    : QWidget(parent)
    , m_cards(cards)
    , m_table(table)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarnwell"));

    const QRect client = twipsRect(*this, 4785, 3180, 6465, 5115);
    // A least size, not a fixed one: a Wayland compositor ends a client whose
    // window cannot take the size of a maximize; the controls keep their places.
    setMinimumSize(client.size());
    keepOnScreen(*this, client);

    buildControls();
    setFont(chooseCaptionFont(*this));
    setTabOrder();
    connectEvents();
}

void Form1::buildControls()
{
    Label7 = placeLabel(this, {"Label7", QString(), 360, 120, 4335, 255});

    Frame2 = place<QGroupBox>(this, {"Frame2", QStringLiteral("写卡"), 240, 480, 2655, 2655});
    Label4 = placeLabel(Frame2, {"Label4", QStringLiteral("卡号"), 480, 480, 495, 255});
    Text4 = place<QLineEdit>(Frame2, {"Text4", QStringLiteral("0"), 1440, 360, 735, 375});
    Label5 = placeLabel(Frame2, {"Label5", QStringLiteral("地址"), 480, 1080, 375, 255});
    Text5 = place<QLineEdit>(Frame2, {"Text5", QString(), 1440, 960, 735, 375});
    Label6 = placeLabel(Frame2, {"Label6", QStringLiteral("数值"), 480, 1680, 495, 255});
    Text6 = place<QLineEdit>(Frame2, {"Text6", QString(), 1440, 1560, 735, 375});
    Command2 = withoutDefault(
        place<QPushButton>(Frame2, {"Command2", QStringLiteral("写"), 840, 2160, 735, 375}));

    Frame1 = place<QGroupBox>(this, {"Frame1", QStringLiteral("读卡"), 3480, 480, 2655, 2655});
    Label1 = placeLabel(Frame1, {"Label1", QStringLiteral("卡号"), 480, 480, 495, 255});
    Text1 = place<QLineEdit>(Frame1, {"Text1", QStringLiteral("0"), 1440, 360, 735, 405});
    Label2 = placeLabel(Frame1, {"Label2", QStringLiteral("地址"), 480, 1080, 495, 255});
    Text2 = place<QLineEdit>(Frame1, {"Text2", QString(), 1440, 960, 735, 405});
    Label3 = placeLabel(Frame1, {"Label3", QStringLiteral("数值"), 480, 1680, 495, 255});
    Label11 = placeLabel(Frame1, {"Label11", QString(), 1440, 1560, 735, 405});
    Label11->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label11->setLineWidth(1);
    Command1 = withoutDefault(
        place<QPushButton>(Frame1, {"Command1", QStringLiteral("读"), 840, 2160, 735, 375}));

    Label8 = placeLabel(this, {"Label8", QStringLiteral("使用说明："), 240, 3480, 855, 255});
    Label9 = placeLabel(this,
        {"Label9",
            QStringLiteral("        1.  卡号编辑框中填入要测试的卡的号码，例如：要测"
                           "试第1块卡就填0，测试第2块卡就填1，依此类推。"),
            240, 3720, 5175, 375});
    Label10 = placeLabel(this,
        {"Label10",
            QStringLiteral("        2. 地址编辑框中填入相对地址的偏移量，即Offset，"
                           "是一个十六进制数,例如填入0A，具体数值见说明书寄存器功"
                           "能描述部分。"),
            240, 4200, 5295, 495});
    Command3 = withoutDefault(
        place<WrapButton>(this, {"Command3", QStringLiteral("退      出"), 5760, 3720, 375, 975}));
}

void Form1::setTabOrder()
{
    QWidget *const order[] = {Text5, Text6, Text2, Command2, Command1, Text4, Text1, Command3};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    Text5->setFocus(Qt::OtherFocusReason);
}

void Form1::connectEvents()
{
    connect(Command1, &QPushButton::clicked, this, &Form1::readCard);
    connect(Command2, &QPushButton::clicked, this, &Form1::writeCard);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    auto *hexKeys = new HexKeyFilter(this);
    auto *hexPastes = new HexPasteFilter(this);
    for (QLineEdit *box : {Text2, Text5, Text6}) {
        box->installEventFilter(hexKeys);
        box->setValidator(hexPastes);
    }
    setUpAccessibility(*this);
}

void Form1::showStatus(const QString &text)
{
    Label7->setText(text);
    // A screen reader reads the window's description when the window opens.
    setAccessibleDescription(text);
}

void Form1::readCard()
{
    guardCardCalls([this] {
        const CommandOutcome outcome = readCommand(m_cards, m_table, Text2->text(), Text1->text());
        if (outcome.word)
            Label11->setText(*outcome.word);
        if (outcome.message)
            ShowInfo(*outcome.message);
        else if (outcome.word)
            announce(this, QStringLiteral("数值 ") + *outcome.word);
    });
}

void Form1::writeCard()
{
    guardCardCalls([this] {
        const CommandOutcome outcome
            = writeCommand(m_cards, m_table, Text5->text(), Text6->text(), Text4->text());
        if (outcome.message)
            ShowInfo(*outcome.message);
    });
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Whatever closes the window, the cards go back once, and the close stands.
    if (!claimUnload())
        guardCardCalls([this] { CloseAllCards(m_cards, m_table); });
    event->accept();
}
