#pragma once

#include <stdexcept>

// The card library could not be loaded, or lacks a function the program
// calls. Nothing the program does can recover from it: it is reported once
// and the program ends without another card call.
class CardLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
