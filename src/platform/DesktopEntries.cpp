/*
 * Finds the desktop entry behind a window. applicationFolders() lists the XDG application folders,
 * and loadDesktopEntries() parses each *.desktop file once per ID, the earliest folder winning.
 * resolveApplication() matches the window against those entries and falls back to its class. The
 * match tries stated desktop IDs first, then StartupWMClass, then the entry ID and its last dotted
 * part against class and instance, and last the program named in Exec when exactly one entry
 * starts it. Terminal status comes from the entry's category or from a fixed list of class names.
 */
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <functional>
#include <optional>

namespace {
// Window classes of terminals whose desktop files may lack the category.
bool isKnownTerminalClass(const QString& name)
{
    static const QSet<QString> terminals{
        "xterm",          "uxterm",         "urxvt",       "rxvt",          "konsole",       "gnome-terminal",
        "gnome-terminal-server", "xfce4-terminal", "terminator", "tilix",    "alacritty",     "kitty",
        "st",             "st-256color",    "foot",        "footclient",    "wezterm",       "org.wezfurlong.wezterm",
        "lxterminal",     "mate-terminal",  "qterminal",   "sakura",        "terminology",   "guake",
        "yakuake",        "tilda",          "cool-retro-term", "eterm",     "aterm",         "deepin-terminal",
        "kgx",            "org.gnome.console", "org.gnome.ptyxis", "ptyxis", "contour",       "blackbox",
        "x-terminal-emulator", "lxterm",   "termite",     "roxterm",       "io.elementary.terminal",
    };
    // Matched in lower case, so the class's capitals do not matter.
    return terminals.contains(name.toLower());
}

QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == 's') out += ' ';
        else if (next == 'n') out += '\n';
        else if (next == 't') out += '\t';
        else if (next == 'r') out += '\r';
        else out += next;
    }
    return out;
}
}  // namespace

QStringList applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as are the relative entries of XDG_DATA_DIRS below.
    if (home.isEmpty() || QDir::isRelativePath(home)) home = QDir::homePath() + "/.local/share";
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders{home + "/applications"};
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir)) folders << QDir::cleanPath(dir + "/applications");
    }
    // The user's folder comes first and removeDuplicates keeps the first of each, so the order of
    // precedence stays.
    folders.removeDuplicates();
    return folders;
}

std::optional<DesktopEntry> parseDesktopEntry(const QString& id, const QByteArray& text)
{
    DesktopEntry entry;
    entry.id = id;
    bool inEntry = false, sawEntry = false, hidden = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Any other group header ends the entry's group, so keys under groups such as [Desktop
            // Action ...] are skipped.
            inEntry = line == QLatin1String("[Desktop Entry]");
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescape(line.mid(equals + 1).trimmed());
        // Only the first Name counts; localized keys such as Name[de] are other keys and never
        // match.
        if (key == QLatin1String("Name") && entry.name.isEmpty()) entry.name = value;
        else if (key == QLatin1String("StartupWMClass")) entry.startupWMClass = value;
        else if (key == QLatin1String("Categories")) entry.categories = value.split(';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("Hidden")) hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Icon")) entry.icon = value;
        else if (key == QLatin1String("NoDisplay")) entry.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("Exec")) entry.execProgram = execProgramOf(value);
    }
    // A hidden entry stands for a deleted one: it hides the same ID in later folders.
    if (!sawEntry || hidden) return std::nullopt;
    return entry;
}

QList<DesktopEntry> loadDesktopEntries(const QStringList& folders)
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QDir root(folder);
        QDirIterator it(folder, {"*.desktop"}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The ID is the path below the folder with slashes turned into dashes: kde/foo.desktop
            // gives kde-foo.
            QString id = root.relativeFilePath(path);
            // sizeof counts the terminating null, so 9 - 1 = 8 characters, the length of .desktop,
            // are chopped.
            id.chop(int(sizeof ".desktop") - 1);
            id.replace('/', '-');
            // An ID seen in an earlier folder shadows this one, even when the earlier file was
            // hidden and yielded no entry.
            if (seen.contains(id)) continue;
            QFile file(path);
            // A file over 1 MiB, or one that fails to open, is skipped without marking its ID, so
            // a later folder may still supply it.
            if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly)) continue;
            seen.insert(id);
            if (auto entry = parseDesktopEntry(id, file.readAll())) entries << *entry;
        }
    }
    return entries;
}

namespace {
// The words of an Exec value: separated by spaces, a double-quoted word taking
// \" \` \$ and \\ as the characters themselves.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.size()) word += exec[++i];
            else word += c;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            // A quote opens quoting anywhere in a word, so a"b c" is the single word ab c.
            if (c == '"') quoted = true;
            else word += c;
        }
    }
    if (inWord) words << word;
    return words;
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }
}  // namespace

QString execProgramOf(const QString& exec)
{
    const QStringList words = execWords(exec);
    qsizetype first = 0;
    // Assignments after env are skipped: env LANG=C foo --x gives foo.
    if (!words.isEmpty() && fileNameOf(words[0]) == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words[first].contains('=') && !words[first].startsWith('-')) ++first;
    }
    // Only the file name is kept: /usr/bin/foo gives foo.
    return first < words.size() ? fileNameOf(words[first]) : QString();
}

QString desktopIdFromStatedName(const QString& stated)
{
    QString id = stated.trimmed();
    // A stated name may be a path or carry the suffix: /usr/share/applications/foo.desktop gives
    // foo.
    id = id.mid(id.lastIndexOf('/') + 1);
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(int(sizeof ".desktop") - 1);
    return id;
}

namespace {
const DesktopEntry* findEntry(const QList<DesktopEntry>& entries, const std::function<bool(const DesktopEntry&)>& match)
{
    for (const DesktopEntry& entry : entries) {
        if (match(entry)) return &entry;
    }
    return nullptr;
}

QString lastDotPart(const QString& id) { return id.mid(id.lastIndexOf('.') + 1); }

const DesktopEntry* entryOfWindow(const QList<DesktopEntry>& entries, const WindowClass& window)
{
    for (const QString& stated : window.statedIds) {
        const QString id = desktopIdFromStatedName(stated);
        if (id.isEmpty()) continue;
        // A stated ID must match an entry's ID exactly; the first stated ID that has an entry
        // wins.
        if (auto* found = findEntry(entries, [&](const DesktopEntry& e) { return e.id == id; })) return found;
    }
    QStringList names;
    for (const QString& name : {window.windowClass, window.instance}) {
        if (!name.isEmpty()) names << name;
    }
    // Several applications may share a class (emacs and emacsclient): the one
    // named like the instance, or that starts the window's program, wins.
    auto startedAs = [&](const DesktopEntry& e) {
        const auto is = [](const QString& a, const QString& b) { return !a.isEmpty() && a == b; };
        return e.id.compare(window.instance, Qt::CaseInsensitive) == 0 || is(e.execProgram, window.instance) ||
               is(e.execProgram, window.program);
    };
    for (const QString& name : std::as_const(names)) {
        auto sameClass = [&](const DesktopEntry& e) { return e.startupWMClass == name; };
        // For one class name, an entry that also looks started as the window beats the first entry
        // merely sharing the class; the class is tried before the instance.
        if (auto* found = findEntry(entries, [&](const DesktopEntry& e) { return sameClass(e) && startedAs(e); }))
            return found;
        if (auto* found = findEntry(entries, sameClass)) return found;
    }
    auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    for (const QString& name : std::as_const(names)) {
        // The ID is compared ignoring case, so the class Foo finds the entry foo.
        if (auto* found = findEntry(entries, [&](const DesktopEntry& e) { return same(e.id, name); })) return found;
    }
    for (const QString& name : std::as_const(names)) {
        // Reverse-domain IDs match by their last part: the class editor finds org.example.editor.
        if (auto* found = findEntry(entries, [&](const DesktopEntry& e) { return same(lastDotPart(e.id), name); }))
            return found;
    }
    // The program's name (st's windows are of the class "st-256color"), only
    // where one desktop file starts it: an interpreter's name says nothing.
    if (!window.program.isEmpty()) {
        const DesktopEntry* starter = nullptr;
        for (const DesktopEntry& entry : entries) {
            if (entry.execProgram != window.program) continue;
            // A second entry starting the same program makes the choice ambiguous, so no entry is
            // chosen.
            if (starter) return nullptr;
            starter = &entry;
        }
        return starter;
    }
    return nullptr;
}
}  // namespace

AppIdentity resolveApplication(const QList<DesktopEntry>& entries, const WindowClass& window)
{
    // An empty class falls back to the instance, both for the name shown and for the ID when no
    // entry matches.
    const QString windowClass = window.windowClass.isEmpty() ? window.instance : window.windowClass;
    AppIdentity app;
    if (const DesktopEntry* found = entryOfWindow(entries, window)) {
        app.id = found->id;
        app.name = found->name.isEmpty() ? windowClass : found->name;
        app.terminal = found->categories.contains(QLatin1String("TerminalEmulator"));
    } else {
        app.id = windowClass;
        app.name = app.id;
    }
    // A known terminal class marks the application a terminal even when its entry lacks the
    // category or no entry was found.
    app.terminal = app.terminal || isKnownTerminalClass(window.windowClass) || isKnownTerminalClass(window.instance);
    return app;
}
