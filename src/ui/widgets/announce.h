#pragma once

class QString;
class QWidget;

// Has a screen reader speak text at once, wherever the focus is; window is
// the window the text belongs to.
void announce(QWidget *window, const QString &text);
