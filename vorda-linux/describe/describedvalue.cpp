#include "describedvalue.h"

std::string describedValue(std::string_view value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\r')
            text += "\\r";
        else if (byte < 0x20 || byte == 0x7F)
            text += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
        else
            text += c;
    }
    return text;
}
