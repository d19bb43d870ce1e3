#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

// Where the window's client area goes on a screen's available area (all in
// the same logical pixels): at the wanted position when the whole window,
// client area and frame, fits there; else moved just enough to fit; a
// window larger than the area along one direction starts at the area's
// start there, so that its title bar and close button stay reachable.
QPoint placeOnScreen(const QRect &client, const QMargins &frame, const QRect &available);
