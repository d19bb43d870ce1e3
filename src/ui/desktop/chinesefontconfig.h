#pragma once

#include <QString>

#include <optional>

// The family fontconfig picks for Simplified Chinese (lang zh-cn) text that
// holds the given characters; nothing when its best pick lacks any of them.
std::optional<QString> fontconfigChineseFamily(const QString &characters);
