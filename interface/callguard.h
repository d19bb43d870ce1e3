// The guard of every exported function of a card library: nothing leaves the function, whatever
// its body meets (a failing allocation among them), and one call runs at a time.
#pragma once

#include <cstdio>
#include <exception>
#include <mutex>

namespace vorda {

// One call at a time: a program may close its cards from another thread (its last-resort close
// at exit) while a read or write runs, and a close unmaps what the access reads through.
inline std::mutex &callLock()
{
    static std::mutex lock;
    return lock;
}

// Runs body under the call lock. A failure inside gives nothing, the function's answer for
// nothing done, with a line on stderr that names the library and what failed.
template<typename Result, typename Body> Result guarded(Result nothing, Body &&body) noexcept
{
    try {
        const std::lock_guard lock(callLock());
        return body();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "libvorda: %s\n", error.what());
    } catch (...) {
        std::fputs("libvorda: unknown error\n", stderr);
    }
    return nothing;
}

} // namespace vorda
