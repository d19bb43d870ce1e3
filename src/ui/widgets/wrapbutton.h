#pragma once

#include <QPushButton>

// A push button whose caption wraps at its width, as a tall narrow button
// needs; text() stays the caption as given.
class WrapButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
