#include "sigbusguard.h"

#include "mappedword.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

struct Access
{
    sigjmp_buf jump;
    uintptr_t begin;
    uintptr_t end;
};

// The access running on this thread, or nullptr. Initial-exec TLS, so that
// the handler reaches it without the allocation that a lazily made TLS
// block of a loaded library may need: that would not be async-signal-safe.
[[gnu::tls_model("initial-exec")]] thread_local Access *volatile t_access = nullptr;

struct sigaction g_previous;
std::once_flag g_installed;

// Does for the signal what the handler before the guard would have done.
void passOn(int signal, siginfo_t *info, void *context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // A SIGBUS that another process sent to an ignoring process is dropped;
    // the kernel's own cannot be ignored and ends the process.
    if (g_previous.sa_handler == SIG_IGN && info->si_code <= 0)
        return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void onSigbus(int signal, siginfo_t *info, void *context)
{
    Access *access = t_access;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (access && info->si_code > 0 && address >= access->begin && address < access->end) {
        t_access = nullptr;
        siglongjmp(access->jump, 1);
    }
    const int savedErrno = errno;
    passOn(signal, info, context);
    errno = savedErrno;
}

void install()
{
    std::call_once(g_installed, [] {
        struct sigaction guard = {};
        guard.sa_sigaction = onSigbus;
        // SIGBUS stays unblocked in the handler, so that the jump out of it
        // needs no saved signal mask (sigsetjmp without one makes no system call).
        guard.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&guard.sa_mask);
        sigaction(SIGBUS, &guard, &g_previous);
    });
}

// Runs move on the width bytes at address; false when they raised SIGBUS.
template<typename Move> bool guarded(const unsigned char *address, int width, Move &&move)
{
    install();
    Access access;
    access.begin = reinterpret_cast<uintptr_t>(address);
    access.end = access.begin + static_cast<uintptr_t>(width);
    if (sigsetjmp(access.jump, 0) != 0)
        return false;
    t_access = &access;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    move();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_access = nullptr;
    return true;
}

} // namespace

bool guardedLoad(unsigned char *address, int width, uint32_t &value)
{
    return guarded(address, width, [&] { value = loadSized(address, width); });
}

bool guardedStore(unsigned char *address, int width, uint32_t value)
{
    return guarded(address, width, [&] { storeSized(address, width, value); });
}

bool guardedLoad(unsigned char *address, uint16_t &word)
{
    uint32_t value = 0;
    if (!guardedLoad(address, sizeof word, value))
        return false;
    word = static_cast<uint16_t>(value);
    return true;
}

bool guardedStore(unsigned char *address, uint16_t value)
{
    return guardedStore(address, sizeof value, value);
}
