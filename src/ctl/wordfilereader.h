#pragma once

#include "wordfile.h"

#include <functional>
#include <string>

// A word file read a line at a time, so that a file of any size takes one
// line of memory: each data line handed on in order, or the first thing
// wrong, naming the file and the line.
struct WordFileScan
{
    WordFileOrder order;
    std::string error;
};

WordFileScan readWordFile(
    const std::string &path, const std::function<bool(const WordLine &line)> &each = {});
