#pragma once

#include "ui/shell/Pane.h"

#include <functional>

class QWidget;
struct UiEnvironment;

// The view of one pane of the main window, built anew on each switch.
// `go` switches the window to another pane (the Home pane's links use it).
QWidget* createPaneView(Pane pane, const UiEnvironment& env, std::function<void(Pane)> go, QWidget* parent);

// The first-run guide shown as the main window's sheet; it emits finished()
// when the user is done.
QWidget* createOnboardingView(const UiEnvironment& env, QWidget* parent);
