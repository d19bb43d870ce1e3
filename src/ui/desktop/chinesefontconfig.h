#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The families of the installed fonts that have every one of the given
// characters, each by its first name (the name Qt gives the family), from
// one listing of fontconfig's fonts.
QStringList fontconfigFamiliesWith(const QString &characters);

// The family fontconfig picks for Simplified Chinese (lang zh-cn) text that
// holds the given characters; nothing when its best pick lacks any of them.
std::optional<QString> fontconfigChineseFamily(const QString &characters);
