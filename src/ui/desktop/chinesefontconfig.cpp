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
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

} // namespace

std::optional<QString> fontconfigChineseFamily(const QString &characters)
{
    const CharSet wanted(FcCharSetCreate());
    for (const uint character : characters.toUcs4())
        FcCharSetAddChar(wanted.get(), character);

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
