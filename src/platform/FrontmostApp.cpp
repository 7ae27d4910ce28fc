/*
 * Names the application behind the active window: takes the window from the desktop session, drops
 * Tovrin's own, and resolves the rest against cached desktop entries plus the program found from
 * the window's process. An xterm-family window counts as a terminal even when no desktop file says
 * so, and pastes from PRIMARY.
 */
#include "platform/FrontmostApp.h"

#include "platform/DesktopEntries.h"
#include "platform/DesktopSession.h"
#include "platform/WindowProgram.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

namespace {
bool isOwnWindow(const WindowInfo& window)
{
    // Own windows are found by process id or by native id; handle() is checked first so winId()
    // never makes a native window for one that has none.
    if (window.pid == QCoreApplication::applicationPid()) return true;
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow* own : windows) {
        if (own->handle() && quint64(own->winId()) == window.id) return true;
    }
    return false;
}

// Terminals of the xterm family bind Shift+Insert to paste PRIMARY and have no
// paste key for CLIPBOARD (xterm hands Ctrl+Shift+V to the program as ^V).
bool isXtermFamily(const WindowInfo& window)
{
    static const QSet<QString> family{"xterm", "uxterm", "lxterm", "rxvt", "urxvt", "rxvt-unicode", "st", "st-256color"};
    return family.contains(window.windowClass.toLower()) || family.contains(window.instance.toLower());
}

// The parsed desktop files, kept until a folder's modification time changes.
const QList<DesktopEntry>& desktopEntries()
{
    static QList<DesktopEntry> entries;
    // Starts as a list no real stamp equals, so the first call loads.
    static QStringList stamp{QStringLiteral("never read")};
    QStringList now;
    const QStringList folders = applicationFolders();
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        // Each folder stamps as path@mtime in ms, or path@- when missing, so a folder appearing or
        // vanishing also reloads.
        now << folder + '@' + (info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) : "-");
    }
    if (now != stamp) {
        entries = loadDesktopEntries(folders);
        stamp = now;
    }
    return entries;
}
}  // namespace

std::optional<FrontmostApp> frontmostApplication()
{
    const auto window = DesktopSession::current().activeWindow();
    if (!window || isOwnWindow(*window)) return std::nullopt;
    const AppIdentity identity =
        resolveApplication(desktopEntries(), {window->statedIds, window->instance, window->windowClass,
                                              windowProgram(window->pid, window->clientMachine)});
    const bool xtermFamily = isXtermFamily(*window);
    return FrontmostApp{identity.id, identity.name, window->pid, window->id, identity.terminal || xtermFamily,
                        xtermFamily};
}
