#pragma once

#include <QRect>

class QPaintDevice;

// Design measures are in twips, 1440 to the inch; the device's logical DPI
// turns them into pixels (15 twips a pixel at 96 dpi).
int twipsToPixelsX(const QPaintDevice &device, int twips);
int twipsToPixelsY(const QPaintDevice &device, int twips);
QRect twipsRect(const QPaintDevice &device, int left, int top, int width, int height);
