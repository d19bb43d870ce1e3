#pragma once

#include <cstddef>
#include <string_view>

// The length of the UTF-8 sequence that starts text, or 0 when it is none
// (a stray byte, a cut or overlong sequence).
std::size_t utf8Length(std::string_view text);
