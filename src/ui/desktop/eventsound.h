#pragma once

// Plays the desktop's sound for a freedesktop sound-theme event ("bell")
// through libcanberra, which goes to the session's sound server; returns
// whether the sound was started.
bool playEventSound(const char *eventId);
