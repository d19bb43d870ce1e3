#include "screenplacement.h"

#include <algorithm>

namespace {

// One direction: the window's outer start, given its client start, the
// frame before and after the client, and the area.
int placeAlong(int clientStart, int clientSize, int before, int after, int areaStart, int areaSize)
{
    const int outerSize = before + clientSize + after;
    const int outerStart = clientStart - before;
    if (outerSize >= areaSize)
        return areaStart + before;
    return std::clamp(outerStart, areaStart, areaStart + areaSize - outerSize) + before;
}

} // namespace

QPoint placeOnScreen(const QRect &client, const QMargins &frame, const QRect &available)
{
    return {placeAlong(client.left(), client.width(), frame.left(), frame.right(), available.left(),
                available.width()),
        placeAlong(client.top(), client.height(), frame.top(), frame.bottom(), available.top(),
            available.height())};
}
