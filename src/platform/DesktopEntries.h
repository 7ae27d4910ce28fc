#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What Tovrin reads from an application's desktop file. Desktop files are
// parsed as text, never run.
struct DesktopEntry {
    QString id;               // the desktop-file ID without ".desktop" (sub-folders joined by "-")
    QString name;             // Name
    QString startupWMClass;   // StartupWMClass
    QStringList categories;   // Categories
    QString icon;             // Icon: a theme icon name or an absolute path
    bool noDisplay = false;   // NoDisplay: not shown in menus
    QString execProgram;      // the file name of the program Exec starts ("emacs"), past an "env" and its settings
};

// The folders searched, most important first: $XDG_DATA_HOME/applications,
// then each of $XDG_DATA_DIRS/applications.
QStringList applicationFolders();

// Every desktop entry of the folders; an ID found in an earlier folder hides
// the same ID in a later one (a Hidden entry hides it without replacing it).
QList<DesktopEntry> loadDesktopEntries(const QStringList& folders);

// The parsed [Desktop Entry] group of one file's text; nothing for other files.
std::optional<DesktopEntry> parseDesktopEntry(const QString& id, const QByteArray& text);

// An application as Tovrin names it.
struct AppIdentity {
    QString id;            // desktop-file ID, else the WM_CLASS class
    QString name;          // the desktop file's Name, else the class
    bool terminal = false; // a terminal emulator (Ctrl+C there interrupts the running program)
};

// What a window says about the application that made it.
struct WindowClass {
    QStringList statedIds;  // _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE: IDs the window states itself
    QString instance;       // WM_CLASS instance name
    QString windowClass;    // WM_CLASS class name
    QString program;        // the file name of the window's program, where known (see windowProgram())
};

// Resolves a window to an application, in this order: a desktop file with an
// ID the window states itself; a desktop file whose StartupWMClass equals the
// class (or the instance), where several do the one whose ID or program is the
// instance or the window's program; one whose ID, or the last dot-separated
// part of its ID, equals the class or the instance, ignoring case; the one
// desktop file that starts the window's program; else the class itself.
// The window's texts are only compared, never used to reach a file.
AppIdentity resolveApplication(const QList<DesktopEntry>& entries, const WindowClass& window);

// A stated desktop-file name as an ID: without a folder part or ".desktop".
QString desktopIdFromStatedName(const QString& stated);

// The file name of the program an Exec value starts: its first word as the
// desktop-entry quoting has it, past "env" and the settings that follow it.
QString execProgramOf(const QString& exec);
