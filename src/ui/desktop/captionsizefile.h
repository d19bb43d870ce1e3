#pragma once

#include "captionsizeline.h"

#include <optional>

// The caption size the window chose last, kept in the user's cache
// ($XDG_CACHE_HOME/tarnwell/caption-size). It only tells the next start
// where to begin measuring: a lost, stale or foreign file costs a measure
// more, never a caption that does not fit.
std::optional<double> lastCaptionSize(const CaptionSetting &setting);

// Keeps the size for the next start; a cache that cannot be written only
// costs that start a measure.
void keepCaptionSize(const CaptionSetting &setting, double points);
