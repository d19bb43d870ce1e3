#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether an installed font of the family has every one of the given
// characters.
bool fontconfigFamilyHas(const QString &family, const QString &characters);

// The family fontconfig picks for Simplified Chinese (lang zh-cn) text that
// holds the given characters; nothing when its best pick lacks any of them.
std::optional<QString> fontconfigChineseFamily(const QString &characters);
