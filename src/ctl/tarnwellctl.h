#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The whole program for the given arguments (without the program's name):
// the exit status, after the results on out and the reasons on err.
int runTarnwellctl(const std::vector<std::string> &arguments, std::FILE *out, std::FILE *err);
