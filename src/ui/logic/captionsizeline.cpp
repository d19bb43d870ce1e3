#include "captionsizeline.h"

#include <cmath>

namespace {

QString ratioText(double ratio)
{
    return QString::number(ratio, 'g', 6);
}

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
            ratioText(setting.pixelRatio), setting.family);
}

std::optional<double> keptCaptionSize(
    QStringView text, const CaptionSetting &setting, const SizeRange &range)
{
    if (!text.endsWith(u'\n'))
        return std::nullopt;
    text.chop(1);
    const qsizetype firstBlank = text.indexOf(u' ');
    if (firstBlank < 0)
        return std::nullopt;
    const QString keptFor
        = QStringLiteral("%1 %2 %3")
              .arg(QString::number(setting.dpi), ratioText(setting.pixelRatio), setting.family);
    if (text.sliced(firstBlank + 1) != keptFor)
        return std::nullopt;
    bool ok = false;
    const double points = text.first(firstBlank).toDouble(&ok);
    if (!ok || !isStepOf(points, range))
        return std::nullopt;
    return points;
}
