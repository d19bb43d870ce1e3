#include "hexkeyrule.h"

namespace {

constexpr int16_t kBackspace = 8;
constexpr int16_t kReturn = 13;
constexpr int16_t kEscape = 27;
constexpr char16_t kDelete = 0x7F;

} // namespace

std::optional<int16_t> keyCharCode(int key, Qt::KeyboardModifiers modifiers, QStringView text)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kReturn;
    case Qt::Key_Escape:
        return kEscape;
    case Qt::Key_Backspace:
        return kBackspace;
    default:
        break;
    }
    if (modifiers.testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<int16_t>(key & 0x1F);
    if (text.isEmpty() || text.front() == kDelete)
        return std::nullopt;
    return static_cast<int16_t>(text.front().unicode());
}

bool isHexKeyAccepted(int16_t keyAscii)
{
    return keyAscii == kBackspace || (keyAscii >= u'.' && keyAscii <= u'F')
        || (keyAscii >= u'a' && keyAscii <= u'f');
}
