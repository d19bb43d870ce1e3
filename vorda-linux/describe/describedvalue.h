#pragma once

#include <string>
#include <string_view>

// A value as it goes into a "name=value\n" field of PLX9052_DescribeCard's
// text: a backslash doubled, a newline, tab or carriage return as "\n",
// "\t", "\r", and every other control character (below 0x20, and 0x7F) as
// "\xHH", so that no slot name or driver link, whatever the tree holds, can
// end its field or start one of its own.
std::string describedValue(std::string_view value);
