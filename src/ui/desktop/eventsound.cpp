#include "eventsound.h"

#include <canberra.h>

#include <memory>

namespace {

struct ContextDeleter
{
    void operator()(ca_context *context) const { ca_context_destroy(context); }
};

ca_context *context()
{
    static const std::unique_ptr<ca_context, ContextDeleter> instance([] {
        ca_context *made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Tarnwell", CA_PROP_APPLICATION_ID,
            "tarnwell", nullptr);
        return made;
    }());
    return instance.get();
}

} // namespace

bool playEventSound(const char *eventId)
{
    ca_context *sounds = context();
    return sounds && ca_context_play(sounds, 0, CA_PROP_EVENT_ID, eventId, nullptr) == CA_SUCCESS;
}
