#include "chinesefontconfig.h"

#include <QList>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct CharSetDeleter
{
    void operator()(FcCharSet *set) const { FcCharSetDestroy(set); }
};
struct ObjectSetDeleter
{
    void operator()(FcObjectSet *set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

CharSet charSetOf(const QString &characters)
{
    CharSet set(FcCharSetCreate());
    for (const uint character : characters.toUcs4())
        FcCharSetAddChar(set.get(), character);
    return set;
}

} // namespace

bool fontconfigFamilyHas(const QString &family, const QString &characters)
{
    const CharSet wanted = charSetOf(characters);
    const Pattern pattern(FcPatternCreate());
    FcPatternAddString(
        pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    // A listing keeps the fonts whose character set holds the pattern's.
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    const ObjectSet objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    const FontSet fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    return fonts && fonts->nfont > 0;
}

std::optional<QString> fontconfigChineseFamily(const QString &characters)
{
    const CharSet wanted = charSetOf(characters);
    const Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8 *>("zh-cn"));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return std::nullopt;
    FcCharSet *has = nullptr;
    FcChar8 *family = nullptr;
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) != FcResultMatch
        || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch
        || !FcCharSetIsSubset(wanted.get(), has))
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(family));
}
