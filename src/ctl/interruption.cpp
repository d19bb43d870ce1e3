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
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
}

Interruption::~Interruption()
{
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}

bool Interruption::raised()
{
    return g_raised != 0;
}
