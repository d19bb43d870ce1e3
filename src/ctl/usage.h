#pragma once

#include "commandtable.h"

#include <optional>
#include <string>

// The usage that --help prints, made from the command and option tables:
// every command and option, or with a command only its synopsis and the
// options that apply to it; the base of each number in one place.
std::string usageText(std::optional<Command> command = std::nullopt);

// "-d, --device VENDOR:DEVICE", as the usage and the manual page name an
// option.
std::string optionHeading(const struct OptionRow &option);
