#include "captionsizeline.h"

#include <algorithm>
#include <cmath>

namespace {

bool isStepOf(double points, const SizeRange &range)
{
    if (!(points >= range.smallest && points <= range.largest))
        return false;
    const double steps = (points - range.smallest) / range.step;
    return std::abs(steps - std::round(steps)) < 1e-9;
}

} // namespace

QString captionSizeLine(const CaptionSetting &setting, double points)
{
    return QStringLiteral("%1 %2 %3 %4\n")
        .arg(QString::number(points, 'f', 2), QString::number(setting.dpi),
            QString::number(setting.pixelRatio, 'g', 6), setting.family);
}

std::optional<double> keptCaptionSize(
    QStringView text, const CaptionSetting &setting, const SizeRange &range)
{
    // Only the very line captionSizeLine writes for the setting is taken.
    bool ok = false;
    const double points = text.first(std::max<qsizetype>(text.indexOf(u' '), 0)).toDouble(&ok);
    if (!ok || !isStepOf(points, range) || text != captionSizeLine(setting, points))
        return std::nullopt;
    return points;
}
