#pragma once

#include <QStringView>
#include <Qt>

#include <cstdint>
#include <optional>

// The character a keystroke types, as the offset and value boxes judge it:
// Return and keypad Enter 13, Escape 27, Backspace 8, Ctrl with a letter the
// letter's control code, otherwise the first character of its text. Nothing
// for keystrokes that type no character (Tab, Delete, arrows, Home, End,
// Shift+Insert): those keep their usual meaning.
std::optional<int16_t> keyCharCode(int key, Qt::KeyboardModifiers modifiers, QStringView text);

// Backspace, and the codes from the full stop to capital F and from small a
// to small f. Signed: a negative code is refused too.
bool isHexKeyAccepted(int16_t keyAscii);
