#include "captionfont.h"

#include "chinesefontconfig.h"
#include "fontchoice.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstdio>

namespace {

struct Caption
{
    QString text;
    QRect box;
};

QList<Caption> captionsOf(const QWidget &window)
{
    QList<Caption> captions;
    for (const QLabel *label : window.findChildren<QLabel *>())
        captions.append({label->text(), label->contentsRect()});
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        captions.append({button->text(),
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button)});
    }
    return captions;
}

// The characters beyond ASCII: the Chinese ones and their full-width
// punctuation. Digits and Latin letters come from the system's Latin font
// where the Chinese family has none (Droid Sans Fallback).
QString chineseCharactersOf(const QList<Caption> &captions)
{
    QString characters;
    for (const Caption &caption : captions) {
        for (const QChar character : caption.text) {
            if (character.unicode() > 0x7F && !character.isSpace()
                && !characters.contains(character))
                characters.append(character);
        }
    }
    return characters;
}

bool everyCaptionFits(const QFont &font, const QList<Caption> &captions, const QWidget &window)
{
    const QFontMetrics metrics(font, &window);
    for (const Caption &caption : captions) {
        const QRect needed = metrics.boundingRect(
            QRect(0, 0, caption.box.width(), 100 * caption.box.height() + 1000), Qt::TextWordWrap,
            caption.text);
        if (needed.width() > caption.box.width() || needed.height() > caption.box.height())
            return false;
    }
    return true;
}

// Whether the captions would fit at a size, told from their layout at the
// largest size in boxes grown as the font would shrink. The glyphs are
// loaded at that one size, unhinted (a few times cheaper): with the slight
// hinting of Debian's desktops Qt lays text out by the unhinted advances
// anyway, and under stronger hinting the slack keeps the estimate from
// passing over a size that fits.
class FitEstimate
{
public:
    FitEstimate(const QFont &largest, const QList<Caption> &captions, const QWidget &window)
        : m_pixels(pixelSizeOf(largest.pointSizeF(), window.logicalDpiY()))
        , m_dpi(window.logicalDpiY())
        , m_metrics(unhinted(largest), &window)
    {
        // What fits at the largest size fits at the smaller ones.
        for (const Caption &caption : captions) {
            if (!fitsGrownBox(caption, 1.0))
                m_overflowing.append(caption);
        }
    }

    bool operator()(double size) const
    {
        const double factor = double(m_pixels) / pixelSizeOf(size, m_dpi);
        return std::all_of(m_overflowing.cbegin(), m_overflowing.cend(),
            [&](const Caption &caption) { return fitsGrownBox(caption, factor); });
    }

private:
    static constexpr double kSlack = 1.02;

    static QFont unhinted(QFont font)
    {
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }

    bool fitsGrownBox(const Caption &caption, double factor) const
    {
        const double width = caption.box.width() * factor;
        const double height = caption.box.height() * factor;
        const QRectF needed = m_metrics.boundingRect(
            QRectF(0, 0, width * kSlack, 100 * height + 1000), Qt::TextWordWrap, caption.text);
        return needed.width() <= width * kSlack && needed.height() <= height * kSlack;
    }

    int m_pixels;
    int m_dpi;
    QFontMetricsF m_metrics;
    QList<Caption> m_overflowing;
};

} // namespace

QFont chooseCaptionFont(const QWidget &window)
{
    const QList<Caption> captions = captionsOf(window);
    const QString characters = chineseCharactersOf(captions);
    const QStringList complete = fontconfigFamiliesWith(characters);
    const std::optional<QString> family = chooseFamily(
        kChineseFamilies, [&characters] { return fontconfigChineseFamily(characters); },
        [&complete](const QString &candidate) { return complete.contains(candidate); });

    QFont font = window.font();
    static bool told = false;
    if (family)
        font.setFamilies({*family});
    else if (!told) {
        told = true;
        std::fputs("tarnwell: no installed font has the window's Chinese characters; "
                   "install fonts-wqy-microhei (or fonts-noto-cjk)\n",
            stderr);
    }
    const auto sized = [&font](double size) {
        QFont at = font;
        at.setPointSizeF(size);
        return at;
    };
    const SizeRange range;
    std::optional<FitEstimate> estimate;
    return sized(
        chooseFontSize([&](double size) { return everyCaptionFits(sized(size), captions, window); },
            [&](double size) {
                if (!estimate)
                    estimate.emplace(sized(range.largest), captions, window);
                return (*estimate)(size);
            },
            range));
}
