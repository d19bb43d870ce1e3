#pragma once

#include <string>
#include <string_view>
#include <vector>

// One line of a script: the words of one tarnwellctl command line, split at
// blanks and tabs; a word starting with "#" begins a comment that runs to
// the end of the line. Empty for a blank or comment line.
std::vector<std::string> scriptWords(std::string_view line);
