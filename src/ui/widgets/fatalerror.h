#pragma once

#include <exception>

// A card library that cannot be loaded or lacks a function ends the program:
// the reason goes to stderr and into a box, and the event loop ends with 2.
void reportFatalError(const char *reason);

// Event handlers run their card calls through this, so no exception leaves a slot.
template<typename Call> void guardCardCalls(Call &&call) noexcept
{
    try {
        call();
    } catch (const std::exception &error) {
        reportFatalError(error.what());
    } catch (...) {
        reportFatalError("unknown error");
    }
}
