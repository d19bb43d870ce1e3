#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The Chinese families tried for the window, in order: the one the build
// installs, then the usual CJK families of Debian's font packages, each as
// its Simplified Chinese family.
inline const QStringList kChineseFamilies = {
    QStringLiteral("WenQuanYi Micro Hei"),
    QStringLiteral("Noto Sans CJK SC"),
    QStringLiteral("Droid Sans Fallback"),
    QStringLiteral("AR PL UMing CN"),
};

// The first of the preferred families that has every character the window
// shows, else the family fontconfig names for Chinese if it has them; nothing
// when no family has them. Fontconfig is asked only when no preferred family
// will do.
std::optional<QString> chooseFamily(const QStringList &preferred,
    const std::function<std::optional<QString>()> &fontconfigChoice,
    const std::function<bool(const QString &)> &hasEveryCharacter);

struct SizeRange
{
    double largest = 9.0;
    double smallest = 5.0;
    double step = 0.25;
};

// The largest point size of the range, counting down in steps, at which
// fits holds; the smallest of the range when it holds at none.
double chooseFontSize(const std::function<bool(double)> &fits, const SizeRange &range = {});

// The same choice with fewer measures: likely, a cheap estimate of fits,
// is asked first, and fits only where likely accepts. likely may accept a
// size that does not fit, which costs a measure more, but must not reject
// one that fits: that size would be passed over.
double chooseFontSize(const std::function<bool(double)> &fits,
    const std::function<bool(double)> &likely, const SizeRange &range = {});

// The whole pixels Qt gives a scalable font of the point size on a device
// of the dpi: its font database rounds the size so, first to hundredths.
int pixelSizeOf(double points, int dpi);
