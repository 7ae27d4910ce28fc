#pragma once

struct _XDisplay;

// Whether Right Alt (the XKB key RALT) chooses the third level or switches the
// group in any group of the display's keyboard map.
bool rightAltIsAltGr(_XDisplay* display);
