#include "readhexfield.h"

namespace {

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool isIgnored(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

} // namespace

std::optional<int32_t> ReadHexField(QStringView text, FieldWidth width)
{
    uint32_t digits = 0;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (isIgnored(c))
            continue;
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        if (digits > 0x0FFFFFFFu)
            return std::nullopt;
        digits = digits << 4 | static_cast<uint32_t>(digit);
    }

    const int32_t value
        = digits <= 0xFFFFu ? static_cast<int16_t>(digits) : static_cast<int32_t>(digits);
    if (width == FieldWidth::Bits16 && (value < INT16_MIN || value > INT16_MAX))
        return std::nullopt;
    return value;
}
