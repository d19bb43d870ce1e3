#include "eventsound.h"

#include <canberra.h>

#include <dlfcn.h>

namespace {

// libcanberra and the sound libraries it brings are loaded at the first
// sound, not at start-up: only a bell on Wayland sounds through it. They stay
// mapped after the close at exit, where the sound server's thread and the
// drivers' exit handlers may still run their code.
class Canberra
{
public:
    Canberra()
        : m_library(dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
        if (!m_library)
            return;
        m_create = function<decltype(&ca_context_create)>("ca_context_create");
        m_changeProps = function<decltype(&ca_context_change_props)>("ca_context_change_props");
        m_play = function<decltype(&ca_context_play)>("ca_context_play");
        m_destroy = function<decltype(&ca_context_destroy)>("ca_context_destroy");
        if (!m_create || !m_changeProps || !m_play || !m_destroy
            || m_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        m_changeProps(m_context, CA_PROP_APPLICATION_NAME, "Tarnwell", CA_PROP_APPLICATION_ID,
            "tarnwell", nullptr);
    }

    ~Canberra()
    {
        if (m_context)
            m_destroy(m_context);
        if (m_library)
            dlclose(m_library);
    }

    Canberra(const Canberra &) = delete;
    Canberra &operator=(const Canberra &) = delete;

    bool play(const char *eventId)
    {
        return m_context && m_play(m_context, 0, CA_PROP_EVENT_ID, eventId, nullptr) == CA_SUCCESS;
    }

private:
    template<typename Function> Function function(const char *name)
    {
        return reinterpret_cast<Function>(dlsym(m_library, name));
    }

    void *m_library = nullptr;
    ca_context *m_context = nullptr;
    decltype(&ca_context_create) m_create = nullptr;
    decltype(&ca_context_change_props) m_changeProps = nullptr;
    decltype(&ca_context_play) m_play = nullptr;
    decltype(&ca_context_destroy) m_destroy = nullptr;
};

} // namespace

bool playEventSound(const char *eventId)
{
    static Canberra sounds;
    return sounds.play(eventId);
}
