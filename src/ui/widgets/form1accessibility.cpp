#include "form1accessibility.h"

#include "form1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void setUpAccessibility(Form1 &form)
{
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {form.Label4, form.Text4},
        {form.Label5, form.Text5},
        {form.Label6, form.Text6},
        {form.Label1, form.Text1},
        {form.Label2, form.Text2},
        {form.Label3, form.Label11},
    };
    for (const auto &[label, box] : buddies)
        label->setBuddy(box);
    form.Command3->setAccessibleName(QStringLiteral("退出"));
    // Qt sends the first caret position of a box that never had the focus
    // as a caret move, which arrives before the focus; a screen reader then
    // takes the box for focused already and does not speak it. Placed now,
    // before anyone listens.
    for (QLineEdit *box : form.findChildren<QLineEdit *>())
        box->setCursorPosition(box->cursorPosition());
}
