#include "captionfont.h"

#include "captionsizefile.h"
#include "chinesefontconfig.h"
#include "fontchoice.h"

#include <QFontMetrics>
#include <QHash>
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

// Whether the captions would fit at a size, told from their layout at one
// size, in boxes grown or shrunk as the font would shrink or grow. The
// slack keeps hinting's rounding from rejecting a size that fits.
class FitEstimate
{
public:
    enum class Glyphs { Unhinted, Window };

    FitEstimate(QFont from, Glyphs glyphs, const QList<Caption> &captions, const QWidget &window)
        : m_dpi(window.logicalDpiY())
        , m_pixels(pixelSizeOf(from.pointSizeF(), m_dpi))
        , m_glyphs(glyphs)
        , m_metrics(unhintedIf(glyphs == Glyphs::Unhinted, from), &window)
        , m_captions(captions)
    { }

    bool operator()(double size)
    {
        const int pixels = pixelSizeOf(size, m_dpi);
        // Laid out with the window's own glyphs, the size itself is left to
        // the measure that follows: exact, and as cheap.
        if (pixels == m_pixels && m_glyphs == Glyphs::Window)
            return true;
        if (const auto known = m_told.constFind(pixels); known != m_told.cend())
            return *known;
        const double factor = double(m_pixels) / pixels;
        // A caption too long at one size is likely the one too long at the
        // next: it is asked first.
        const auto overflowing = std::find_if(m_captions.begin(), m_captions.end(),
            [&](const Caption &caption) { return !fitsScaledBox(caption, factor); });
        const bool fits = overflowing == m_captions.end();
        if (!fits)
            std::rotate(m_captions.begin(), overflowing, overflowing + 1);
        m_told.insert(pixels, fits);
        return fits;
    }

private:
    static constexpr double kSlack = 1.02;

    static QFont unhintedIf(bool unhinted, QFont font)
    {
        if (unhinted)
            font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }

    bool fitsScaledBox(const Caption &caption, double factor) const
    {
        const double width = caption.box.width() * factor;
        const double height = caption.box.height() * factor;
        const QRectF needed = m_metrics.boundingRect(
            QRectF(0, 0, width * kSlack, 100 * height + 1000), Qt::TextWordWrap, caption.text);
        return needed.width() <= width * kSlack && needed.height() <= height * kSlack;
    }

    int m_dpi;
    int m_pixels;
    Glyphs m_glyphs;
    QFontMetricsF m_metrics;
    QList<Caption> m_captions;
    QHash<int, bool> m_told;
};

} // namespace

QFont chooseCaptionFont(const QWidget &window)
{
    const QList<Caption> captions = captionsOf(window);
    const QString characters = chineseCharactersOf(captions);
    const std::optional<QString> family = chooseFamily(
        kChineseFamilies, [&characters] { return fontconfigChineseFamily(characters); },
        [&characters](
            const QString &candidate) { return fontconfigFamilyHas(candidate, characters); });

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
    const CaptionSetting setting {
        family.value_or(QString()), window.logicalDpiY(), window.devicePixelRatioF()};
    const SizeRange range;
    const std::optional<double> last = lastCaptionSize(setting);
    // Laid out at the size kept from the last start, which is the size
    // chosen unless the fonts or the screen changed: its font engine and
    // glyphs then serve the measure and the first paint as well. Without
    // one, at the largest size with unhinted glyphs, a few times cheaper to
    // load and used only here; with the slight hinting of Debian's desktops
    // Qt lays text out by the unhinted advances anyway.
    FitEstimate estimate(sized(last.value_or(range.largest)),
        last ? FitEstimate::Glyphs::Window : FitEstimate::Glyphs::Unhinted, captions, window);
    const double chosen = chooseFontSize(
        [&](double size) { return everyCaptionFits(sized(size), captions, window); },
        [&estimate](double size) { return estimate(size); }, range);
    if (chosen != last)
        keepCaptionSize(setting, chosen);
    return sized(chosen);
}
