#include "shown.h"

#include "numbers.h"
#include "utf8.h"

std::string shown(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        const std::size_t length = utf8Length(text);
        // U+0080 to U+009F: two bytes, C2 80 to C2 9F.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
        if (length == 0 || c1 || byte < 0x20 || byte == 0x7F) {
            const std::size_t escaped = c1 ? 2 : 1;
            for (std::size_t i = 0; i < escaped; ++i) {
                const auto one = static_cast<unsigned char>(text[i]);
                if (one == '\n')
                    out += "\\n";
                else if (one == '\t')
                    out += "\\t";
                else if (one == '\r')
                    out += "\\r";
                else
                    out += "\\x" + hexText(one, 2);
            }
            text.remove_prefix(escaped);
            continue;
        }
        if (byte == '\\')
            out += '\\';
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

std::string quotedArgument(std::string_view text)
{
    return "\"" + shown(text) + "\"";
}
