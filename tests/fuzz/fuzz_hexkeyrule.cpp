// The key filter's character-code rule on any keystroke: what the code is,
// and whether the offset and value boxes take it.
#include "hexkeyrule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Accepted exactly when it is backspace or one of the characters from the
// full stop to capital F or from small a to small f, computed here by
// listing them.
bool acceptedByList(int16_t code)
{
    static const char kAccepted[] = "\b./0123456789:;<=>?@ABCDEFabcdef";
    return code > 0 && code < 128 && std::strchr(kAccepted, code) != nullptr;
}

// Keys worth meeting often: those with a meaning of their own, letters,
// and the edges of the letter range.
constexpr int kKeys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter,
    Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Home, Qt::Key_Left,
    Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_At, Qt::Key_BracketLeft,
    Qt::Key_G, Qt::Key_Space, Qt::Key_0, Qt::Key_unknown};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    int32_t rawKey;
    std::memcpy(&rawKey, data, sizeof rawKey);
    const int key = data[4] & 1 ? rawKey : kKeys[static_cast<uint32_t>(rawKey) % std::size(kKeys)];
    const auto modifiers = Qt::KeyboardModifiers::fromInt(
        static_cast<int>(uint32_t {data[5]} << 25 & Qt::KeyboardModifierMask));
    QString text;
    for (std::size_t i = 6; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    const std::optional<int16_t> code = keyCharCode(key, modifiers, text);
    const bool control = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        check(!code);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        check(code == 13);
    else if (key == Qt::Key_Escape)
        check(code == 27);
    else if (key == Qt::Key_Backspace)
        check(code == 8);
    else if (control && key >= 'A' && key <= 'Z')
        check(code == key - 'A' + 1);
    else if (text.isEmpty() || text.at(0) == QChar(0x7F))
        check(!code);
    else
        check(code == static_cast<int16_t>(text.at(0).unicode()));

    if (code)
        check(isHexKeyAccepted(*code) == acceptedByList(*code));
    // Every code there is, whatever keystroke gives it.
    int16_t any;
    std::memcpy(&any, data + 4, sizeof any);
    check(isHexKeyAccepted(any) == acceptedByList(any));
    return 0;
}
