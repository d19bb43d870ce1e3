// ReadHexField against a plain model of the same rules, on any text.
#include "readhexfield.h"

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The rules written out once more, the plain way: drop the blanks, tabs and
// line feeds; keep the leading hexadecimal digits; more than eight of them
// after the leading zeros cannot be read; up to FFFF a 16-bit two's-complement
// number, above it a 32-bit one; a 16-bit field takes only what fits.
std::optional<int32_t> model(const std::u16string &text, FieldWidth width)
{
    std::u16string digits;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        const bool hex
            = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            break;
        digits += c;
    }
    const std::size_t firstSignificant = digits.find_first_not_of(u'0');
    if (firstSignificant != std::u16string::npos && digits.size() - firstSignificant > 8)
        return std::nullopt;

    int64_t value = 0;
    for (char16_t c : digits) {
        const int digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        value = value * 16 + digit;
    }
    if (value <= 0xFFFF)
        value = value >= 0x8000 ? value - 0x10000 : value;
    else
        value = value >= 0x80000000LL ? value - 0x100000000LL : value;
    if (width == FieldWidth::Bits16 && (value < -32768 || value > 32767))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Bytes become the text two ways: one code unit each, drawn from the
// characters that matter, so that long digit runs come often; or raw UTF-16.
std::u16string textFrom(const uint8_t *data, std::size_t size, bool raw)
{
    static constexpr char16_t kAlphabet[] = u"0123456789abcdefABCDEF \t\n\r0fF.&%gG\x3000\xFF10";
    std::u16string text;
    if (raw) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text += kAlphabet[data[i] % (std::size(kAlphabet) - 1)];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::u16string text = textFrom(data + 1, size - 1, data[0] & 2);
    // The code units as they are: QString::fromUtf16 would read a leading
    // byte-order mark.
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    for (FieldWidth width : {FieldWidth::Bits16, FieldWidth::Bits32}) {
        if (ReadHexField(view, width) != model(text, width))
            std::abort();
    }
    return 0;
}
