#pragma once

#include <QRect>

class QWidget;

// Puts a top-level window's client area at its design rectangle, kept whole
// on the screen's available area; once the window manager has framed the
// shown window, it moves it again if the frame would leave the area.
void keepOnScreen(QWidget &window, const QRect &design);
