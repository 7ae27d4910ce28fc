/*
 * Reads the active window and the application in front into a TargetWindow, and picks the chord
 * that pastes there.
 */
#include "services/input/TargetWindow.h"

#include "platform/FrontmostApp.h"

TargetWindow TargetWindow::current()
{
    TargetWindow target;
    const auto window = DesktopSession::current().activeWindow();
    if (!window) return target;
    target.window = window->id;
    target.application = window->windowClass;
    const auto app = frontmostApplication();
    // No frontmost application is taken to mean one of Tovrin's own windows.
    target.own = !app;
    target.terminal = app && app->terminal;
    target.pastesFromPrimary = app && app->pastesFromPrimary;
    return target;
}

Chord TargetWindow::pasteChord() const
{
    if (pastesFromPrimary) return {false, true, SyntheticKey::insert};
    return {true, terminal, SyntheticKey::v};
}
