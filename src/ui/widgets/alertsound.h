#pragma once

#include <functional>

// The platform's alert sound; tests put a counter in its place.
void alertSound();
void setAlertSoundFunction(std::function<void()> function);
