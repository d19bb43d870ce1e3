#pragma once

#include <QMessageBox>

// A message box whose size is a least size, not a fixed one. QMessageBox
// fixes its size whenever it lays itself out, and a Wayland compositor ends
// a client whose window cannot take the size of a maximize; this box lets
// go of the upper bound each time, keeping the lower one, and is at least
// wide enough that its title is not cut.
class GrowingMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent *event) override;

private:
    void releaseUpperBound();
};
