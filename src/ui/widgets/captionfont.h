#pragma once

#include <QFont>

class QWidget;

// The font for a window's captions (labels and push buttons, built at their
// design boxes): the first Chinese family that has every Chinese character
// they show, at the largest size up to 9 pt at which every caption fits its
// box, measured with the font the system really gives. Without such a
// family the system's font is measured, and one line on stderr (once a
// run) names the package to install. The size is kept in the user's cache
// for the next start, which begins measuring there.
QFont chooseCaptionFont(const QWidget &window);
