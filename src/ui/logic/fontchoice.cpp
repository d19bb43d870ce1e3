#include "fontchoice.h"

#include <cmath>

std::optional<QString> chooseFamily(const QStringList &preferred,
    const std::function<std::optional<QString>()> &fontconfigChoice,
    const std::function<bool(const QString &)> &hasEveryCharacter)
{
    for (const QString &family : preferred) {
        if (hasEveryCharacter(family))
            return family;
    }
    const std::optional<QString> fallback = fontconfigChoice();
    if (fallback && hasEveryCharacter(*fallback))
        return fallback;
    return std::nullopt;
}

double chooseFontSize(const std::function<bool(double)> &fits, const SizeRange &range)
{
    // Counted in whole steps, so that no rounding drift skips the smallest size.
    const int steps = static_cast<int>(std::floor((range.largest - range.smallest) / range.step));
    for (int i = 0; i <= steps; ++i) {
        const double size = range.largest - i * range.step;
        if (fits(size))
            return size;
    }
    return range.smallest;
}

double chooseFontSize(const std::function<bool(double)> &fits,
    const std::function<bool(double)> &likely, const SizeRange &range)
{
    return chooseFontSize([&](double size) { return likely(size) && fits(size); }, range);
}

int pixelSizeOf(double points, int dpi)
{
    return qRound(std::floor(points * dpi / 72.0 * 100 + 0.5) / 100);
}
