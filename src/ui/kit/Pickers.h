#pragma once

class QWidget;

// How every picker (drop-down), spin box and slider of the program behaves,
// wherever it sits: it takes the mouse wheel only while it has the keyboard
// focus (otherwise the wheel scrolls the page under it, and a wheel never
// gives it the focus), and assistive technology names a drop-down by its
// label, with the current choice as its value and description.
namespace Pickers {
// Call once the application object exists; later calls do nothing.
void install();
// True for the widgets this applies to (scroll bars are not pickers).
bool isPicker(const QWidget* widget);
}
