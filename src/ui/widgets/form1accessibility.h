#pragma once

class Form1;

// What a screen reader says of Form1 beyond its captions: each label names
// the box beside it, so that a box is spoken with its label inside its
// frame, and the Exit button is named without the blanks that stand its
// caption on two lines.
void setUpAccessibility(Form1 &form);
