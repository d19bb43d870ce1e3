#pragma once

#include <QString>

#include <functional>

enum class BoxIcon { Information, Critical };

// Every box of the program: modal, one OK button, titled with the
// application's name. Returns when the user dismisses it.
void ShowInfo(const QString &text, BoxIcon icon = BoxIcon::Information);

// Puts another box in place of the real one (tests record instead of
// blocking); an empty function restores the real box.
using MessageBoxFunction = std::function<void(BoxIcon, const QString &)>;
void setMessageBoxFunction(MessageBoxFunction function);
