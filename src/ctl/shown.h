#pragma once

#include <string>
#include <string_view>

// Text from the command line, the card library or sysfs as it may go on a
// terminal or into a line of its own: control characters, C1 controls and
// bytes that are not UTF-8 as C escapes ("\n", "\x1B"), a backslash
// doubled, so that no argument or name can move the cursor, colour the
// terminal or start a line of its own.
std::string shown(std::string_view text);

// shown() in double quotes, as a message names an argument: "-2", "".
std::string quotedArgument(std::string_view text);
