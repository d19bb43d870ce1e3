#pragma once

#include "fontchoice.h"

#include <QString>
#include <QStringView>

#include <optional>

// What a caption size was chosen for: the family and the screen it was
// measured on. Another family or screen gives other sizes.
struct CaptionSetting
{
    QString family; // empty: the system's font, no Chinese family found
    int dpi = 96;
    double pixelRatio = 1.0;
};

// The line that keeps a chosen size for its setting:
// "POINTS DPI RATIO FAMILY", the family last since it holds blanks.
QString captionSizeLine(const CaptionSetting &setting, double points);

// The size a kept line holds when it was kept for this setting and is one
// of the range's steps; nothing for any other text.
std::optional<double> keptCaptionSize(
    QStringView text, const CaptionSetting &setting, const SizeRange &range = {});
