/*
 * Tests desktop-entry loading and the resolution of a window to an application, against a tree of
 * .desktop files written once into a temporary folder by initTestCase. loadDesktopEntries reads
 * the home folder before the system one, so home entries shadow or hide system entries of the same
 * ID, and the loaded list is shared by every resolution slot. The rows fix resolveApplication's
 * order of preference: an ID the window states, then StartupWMClass, then an ID equal to the class
 * or instance, then the last dotted part of an ID, then the program started from Exec, and last
 * the window class itself. Further slots cover parsing Exec lines, local-only process lookup and
 * the XDG folder list.
 */
#include "platform/DesktopEntries.h"
#include "platform/WindowProgram.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Parent folders are created first, so nested paths such as kde/ can be written directly.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Builds a minimal application entry; extra goes after Exec, so it can add keys to the main group
// or start further groups.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/false\n" + extra;
}
}  // namespace

class TestDesktopEntries : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Loaded once in initTestCase and reused by every resolution test.
    QList<DesktopEntry> entries;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString home = dir.filePath("home/applications"), system = dir.filePath("system/applications");
        write(home + "/org.example.Editor.desktop", entry("Example Editor", "StartupWMClass=ExampleEd\n"));
        // Both folders hold code.desktop; the one read first, from home, must win.
        write(home + "/code.desktop", entry("Code (mine)"));
        write(system + "/code.desktop", entry("Code (system)"));
        // The action group has a Name of its own; only the main group's Name may be taken.
        write(system + "/firefox.desktop",
              entry("Firefox", "Categories=Network;WebBrowser;\n[Desktop Action new]\nName=New Window\n"));
        write(system + "/org.gnome.Terminal.desktop",
              entry("Terminal", "Categories=GNOME;GTK;System;TerminalEmulator;\nStartupWMClass=Gnome-terminal\n"));
        // A file in a subfolder gets an ID with the path joined by a dash, here "kde-konsole".
        write(system + "/kde/konsole.desktop", entry("Konsole"));
        // Hidden=true in home must remove the ID altogether, including the system entry of the
        // same name.
        write(home + "/gone.desktop", entry("Gone", "Hidden=true\n"));
        write(system + "/gone.desktop", entry("Gone (system)"));
        write(system + "/escaped.desktop", entry("Two\\sWords\\\\here", "StartupWMClass=Esc\n"));
        // GTK applications whose desktop files name no StartupWMClass.
        write(system + "/org.gnome.gedit.desktop", entry("Text Editor (gedit)"));
        write(system + "/org.gnome.TextEditor.desktop", entry("Text Editor"));
        write(system + "/org.xfce.mousepad.desktop", entry("Mousepad"));
        write(system + "/org.kde.kwrite.desktop", entry("KWrite"));
        // A file without the .desktop suffix and a file with no [Desktop Entry] group must both be
        // skipped.
        write(system + "/notes.txt", entry("Not a desktop file"));
        write(system + "/broken.desktop", "just text\n");
        // Two applications of one window class; the first one read is not the
        // window's (home is read first).
        write(home + "/emacsclient.desktop",
              "[Desktop Entry]\nType=Application\nName=Emacs (Client)\nStartupWMClass=Emacs\n"
              "Exec=sh -c \"if [ -n \\\\\"$*\\\\\" ]; then exec emacsclient \\\\\"$@\\\\\"; fi\" sh %F\n");
        write(system + "/emacs.desktop",
              "[Desktop Entry]\nType=Application\nName=Emacs\nStartupWMClass=Emacs\nExec=emacs %F\n");
        // A program whose windows are of another class ("st-256color").
        write(system + "/st.desktop",
              "[Desktop Entry]\nType=Application\nName=st\nExec=st\nCategories=System;TerminalEmulator;\n");
        write(system + "/org.example.Viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=env GDK_BACKEND=x11 \"/opt/My Apps/view\" %U\n");
        // Two applications run by the same interpreter.
        write(system + "/tool-one.desktop", "[Desktop Entry]\nType=Application\nName=One\nExec=python3 /opt/one.py\n");
        write(system + "/tool-two.desktop", "[Desktop Entry]\nType=Application\nName=Two\nExec=python3 /opt/two.py\n");
        // A folder that does not exist must simply be skipped, not fail the load.
        entries = loadDesktopEntries({home, system, dir.filePath("missing")});
    }

    void loading()
    {
        QStringList ids;
        for (const DesktopEntry& e : entries) ids << e.id;
        // The ids are sorted because the test does not fix the order in which entries load.
        ids.sort();
        // No hidden, non-desktop or broken file appears among the ids.
        QCOMPARE(ids, (QStringList{"code", "emacs", "emacsclient", "escaped", "firefox", "kde-konsole",
                                   "org.example.Editor", "org.example.Viewer", "org.gnome.Terminal",
                                   "org.gnome.TextEditor", "org.gnome.gedit", "org.kde.kwrite", "org.xfce.mousepad",
                                   "st", "tool-one", "tool-two"}));
        for (const DesktopEntry& e : entries) {
            if (e.id == "code") QCOMPARE(e.name, QStringLiteral("Code (mine)"));
            if (e.id == "firefox") QCOMPARE(e.name, QStringLiteral("Firefox"));  // not the action's Name
            if (e.id == "escaped") QCOMPARE(e.name, QStringLiteral("Two Words\\here"));
        }
    }

    void resolution_data()
    {
        QTest::addColumn<QStringList>("stated");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("terminal");
        const QStringList none;
        // StartupWMClass is compared without case, against the class or against the instance.
        QTest::newRow("StartupWMClass matches the class")
            << none << "exampleed" << "ExampleEd" << "org.example.Editor" << "Example Editor" << false;
        QTest::newRow("StartupWMClass matches the instance")
            << none << "ExampleEd" << "Something" << "org.example.Editor" << "Example Editor" << false;
        QTest::newRow("ID equals the class, any case")
            << none << "Navigator" << "Firefox" << "firefox" << "Firefox" << false;
        QTest::newRow("ID equals the instance") << none << "code" << "Code-OSS" << "code" << "Code (mine)" << false;
        QTest::newRow("terminal by category") << none << "gnome-terminal-server" << "Gnome-terminal"
                                              << "org.gnome.Terminal" << "Terminal" << true;
        // No desktop file matches, but the class is a known terminal, so id and name fall back to
        // the class and terminal is still true.
        QTest::newRow("terminal by known class") << none << "xterm" << "XTerm" << "XTerm" << "XTerm" << true;
        QTest::newRow("no desktop file") << none << "foo" << "Foo" << "Foo" << "Foo" << false;
        QTest::newRow("hidden entry hides the system one") << none << "gone" << "Gone" << "Gone" << "Gone" << false;
        // A class is returned as text only; the path-like value must not reach any file lookup.
        QTest::newRow("class that looks like a path") << none << "x" << "../../etc/passwd" << "../../etc/passwd"
                                                      << "../../etc/passwd" << false;
        // With an empty class, the instance takes its place as both id and name.
        QTest::newRow("only an instance") << none << "lonely" << "" << "lonely" << "lonely" << false;

        // The ID a window states itself comes first, where a desktop file has it.
        QTest::newRow("GTK application ID") << QStringList{"org.gnome.TextEditor"} << "gnome-text-editor"
                                            << "gnome-text-editor" << "org.gnome.TextEditor" << "Text Editor" << false;
        QTest::newRow("stated ID beats StartupWMClass")
            << QStringList{"org.gnome.gedit"} << "exampleed" << "ExampleEd" << "org.gnome.gedit"
            << "Text Editor (gedit)" << false;
        // A trailing .desktop on a stated ID is dropped before comparing.
        QTest::newRow("KDE desktop file name") << QStringList{"org.kde.kwrite.desktop"} << "kwrite" << "kwrite"
                                               << "org.kde.kwrite" << "KWrite" << false;
        QTest::newRow("KDE desktop file path: only its name is compared")
            << QStringList{"/usr/share/applications/org.kde.kwrite.desktop"} << "kwrite" << "kwrite"
            << "org.kde.kwrite" << "KWrite" << false;
        // The stated ID matches no entry, so resolution goes on and the class finds the entry by
        // the last part of its ID.
        QTest::newRow("stated ID without a desktop file falls back to the class")
            << QStringList{"com.example.Unknown"} << "gedit" << "Gedit" << "org.gnome.gedit" << "Text Editor (gedit)"
            << false;
        QTest::newRow("stated ID that is a path is no file")
            << QStringList{"../../../etc/passwd"} << "foo" << "Foo" << "Foo" << "Foo" << false;
        // Unlike class matching, a stated ID must match in case exactly.
        QTest::newRow("stated ID differing in case is not that ID")
            << QStringList{"org.gnome.texteditor"} << "x" << "X" << "X" << "X" << false;
        // Else the last dot-separated part of an ID, ignoring case.
        QTest::newRow("last part of the ID equals the class")
            << none << "gedit" << "Gedit" << "org.gnome.gedit" << "Text Editor (gedit)" << false;
        QTest::newRow("last part of the ID equals the instance")
            << none << "mousepad" << "Something" << "org.xfce.mousepad" << "Mousepad" << false;
        // The class matches the ID "code" whole, while the instance matches only the last part of
        // a terminal ID; the whole match wins.
        QTest::newRow("a whole ID beats a last part") << none << "terminal" << "code" << "code" << "Code (mine)"
                                                      << false;
    }
    void resolution()
    {
        QFETCH(QStringList, stated);
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, terminal);
        // The window is given as stated IDs, instance and class, with no program.
        const AppIdentity app = resolveApplication(entries, {stated, instance, windowClass});
        QCOMPARE(app.id, id);
        QCOMPARE(app.name, name);
        QCOMPARE(app.terminal, terminal);
    }

    // Where the window's class is shared or says nothing: the instance, and
    // the program the window's process runs, tell the application.
    void resolutionByProgram_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("program");  // the file name of the window's program; empty when unknown
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("shared StartupWMClass: the ID that is the instance")
            << "emacs" << "Emacs" << "" << "emacs" << "Emacs";
        // The instance matches no ID, so the program is compared with the program each entry's
        // Exec starts; only the system entry starts it.
        QTest::newRow("shared StartupWMClass: the entry that starts the program")
            << "frame" << "Emacs" << "emacs" << "emacs" << "Emacs";
        // With nothing to choose between the two, the first entry read, the one from home, is
        // taken.
        QTest::newRow("shared StartupWMClass, nothing else known: the first")
            << "frame" << "Emacs" << "" << "emacsclient" << "Emacs (Client)";
        QTest::newRow("class names no desktop file: the program's") << "st-256color" << "st-256color" << "st"
                                                                    << "st" << "st";
        QTest::newRow("program after env and its settings, quoted path")
            << "view" << "View-bin" << "view" << "org.example.Viewer" << "Viewer";
        QTest::newRow("a class match beats the program") << "gedit" << "Gedit" << "st" << "org.gnome.gedit"
                                                         << "Text Editor (gedit)";
        // The program starts two entries, so it identifies neither and the class is used.
        QTest::newRow("program of several desktop files: the class")
            << "tool" << "Tool" << "python3" << "Tool" << "Tool";
        QTest::newRow("unknown program: the class") << "x" << "X" << "nothing-starts-me" << "X" << "X";
    }
    void resolutionByProgram()
    {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QString, program);
        QFETCH(QString, id);
        QFETCH(QString, name);
        const AppIdentity app = resolveApplication(entries, {{}, instance, windowClass, program});
        QCOMPARE(app.id, id);
        QCOMPARE(app.name, name);
    }

    void execProgram_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "emacs %F" << "emacs";
        QTest::newRow("absolute path") << "/usr/bin/st -e sh" << "st";
        QTest::newRow("quoted with a space") << "\"/opt/My Apps/view\" %U" << "view";
        // Inside quotes, \" stands for a quote and does not end the word; the program is the last
        // path part, "run".
        QTest::newRow("escaped quote inside quotes") << "\"/opt/a\\\"b/run\"" << "run";
        QTest::newRow("env and settings") << "env A=1 B=2 /usr/bin/app --x" << "app";
        // env followed only by NAME=VALUE settings names no program, so the result is empty.
        QTest::newRow("env with nothing after") << "env A=1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void execProgram()
    {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QCOMPARE(execProgramOf(exec), program);
    }

    // The pid and the host name come from another program's window: only a
    // window of this computer is looked up, and only by its number.
    void windowProgramIsLocalOnly_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("program");
        // The test's own pid names a live local process, whose program file name is this test
        // binary.
        const qint64 self = QCoreApplication::applicationPid();
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("this process, this computer") << self << host << "tst_desktopentries";
        // A host name that merely begins with this one is another computer and gets no lookup.
        QTest::newRow("another computer") << self << host + ".elsewhere" << "";
        QTest::newRow("no WM_CLIENT_MACHINE") << self << "" << "";
        QTest::newRow("no _NET_WM_PID") << qint64(0) << host << "";
        QTest::newRow("negative pid") << qint64(-1) << host << "";
        // A pid one past the int range must be refused.
        QTest::newRow("pid past the range") << qint64(1) + std::numeric_limits<int>::max() << host << "";
    }
    void windowProgramIsLocalOnly()
    {
        QFETCH(qint64, pid);
        QFETCH(QString, machine);
        QFETCH(QString, program);
        QCOMPARE(windowProgram(pid, machine), program);
    }

    void foldersFollowXdg()
    {
        // The relative entry in XDG_DATA_DIRS is dropped and the trailing slash on /b/ is not
        // doubled.
        qputenv("XDG_DATA_HOME", "/h/data");
        qputenv("XDG_DATA_DIRS", "/a:relative:/b/");
        QCOMPARE(applicationFolders(), (QStringList{"/h/data/applications", "/a/applications", "/b/applications"}));
        // Without XDG_DATA_DIRS the defaults are /usr/local/share and /usr/share, still after
        // XDG_DATA_HOME.
        qunsetenv("XDG_DATA_DIRS");
        QCOMPARE(applicationFolders(),
                 (QStringList{"/h/data/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "tst_desktopentries.moc"
