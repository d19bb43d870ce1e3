#include "captionfont.h"

#include "chinesefontconfig.h"
#include "fontchoice.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QStyleOptionButton>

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

bool hasEveryCharacter(const QString &family, const QString &characters)
{
    if (!QFontDatabase::families().contains(family))
        return false;
    const QRawFont font = QRawFont::fromFont(QFont(family), QFontDatabase::SimplifiedChinese);
    if (!font.isValid() || font.familyName() != family)
        return false;
    for (const uint character : characters.toUcs4()) {
        if (!font.supportsCharacter(character))
            return false;
    }
    return true;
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

} // namespace

QFont chooseCaptionFont(const QWidget &window)
{
    const QList<Caption> captions = captionsOf(window);
    const QString characters = chineseCharactersOf(captions);
    const std::optional<QString> family = chooseFamily(kChineseFamilies,
        fontconfigChineseFamily(characters), [&characters](const QString &candidate) {
            return hasEveryCharacter(candidate, characters);
        });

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
    font.setPointSizeF(chooseFontSize([&](double size) {
        QFont sized = font;
        sized.setPointSizeF(size);
        return everyCaptionFits(sized, captions, window);
    }));
    return font;
}
