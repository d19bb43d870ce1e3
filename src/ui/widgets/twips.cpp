#include "twips.h"

#include <QPaintDevice>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

int toPixels(int twips, int dpi)
{
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

} // namespace

int twipsToPixelsX(const QPaintDevice &device, int twips)
{
    return toPixels(twips, device.logicalDpiX());
}

int twipsToPixelsY(const QPaintDevice &device, int twips)
{
    return toPixels(twips, device.logicalDpiY());
}

QRect twipsRect(const QPaintDevice &device, int left, int top, int width, int height)
{
    return QRect(twipsToPixelsX(device, left), twipsToPixelsY(device, top),
        twipsToPixelsX(device, width), twipsToPixelsY(device, height));
}
