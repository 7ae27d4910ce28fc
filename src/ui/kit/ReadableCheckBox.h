#pragma once

class QCheckBox;

// Check boxes whose box stays visible in a dark palette. There the platform
// style draws an empty box in the tones of the card beneath it (about 1.05:1
// under Adwaita-dark): this outlines the box in the text colour, half strong.
// Light palettes keep the style's own drawing.
namespace ReadableCheckBox {
void apply(QCheckBox* box);
}
