#include "interruption.h"

namespace {

volatile std::sig_atomic_t g_raised = 0;

extern "C" void raiseFlag(int)
{
    g_raised = 1;
}

} // namespace

Interruption::Interruption()
{
    struct sigaction action
    {
    };
    action.sa_handler = raiseFlag;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait between two reads of watch ends at once.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
}

Interruption::~Interruption()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
}

bool Interruption::raised()
{
    return g_raised != 0;
}
