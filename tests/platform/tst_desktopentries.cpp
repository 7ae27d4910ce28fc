#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/false\n" + extra;
}
}  // namespace

class TestDesktopEntries : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QList<DesktopEntry> entries;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString home = dir.filePath("home/applications"), system = dir.filePath("system/applications");
        write(home + "/org.example.Editor.desktop", entry("Example Editor", "StartupWMClass=ExampleEd\n"));
        write(home + "/code.desktop", entry("Code (mine)"));
        write(system + "/code.desktop", entry("Code (system)"));
        write(system + "/firefox.desktop",
              entry("Firefox", "Categories=Network;WebBrowser;\n[Desktop Action new]\nName=New Window\n"));
        write(system + "/org.gnome.Terminal.desktop",
              entry("Terminal", "Categories=GNOME;GTK;System;TerminalEmulator;\nStartupWMClass=Gnome-terminal\n"));
        write(system + "/kde/konsole.desktop", entry("Konsole"));
        write(home + "/gone.desktop", entry("Gone", "Hidden=true\n"));
        write(system + "/gone.desktop", entry("Gone (system)"));
        write(system + "/escaped.desktop", entry("Two\\sWords\\\\here", "StartupWMClass=Esc\n"));
        write(system + "/notes.txt", entry("Not a desktop file"));
        write(system + "/broken.desktop", "just text\n");
        entries = loadDesktopEntries({home, system, dir.filePath("missing")});
    }

    void loading()
    {
        QStringList ids;
        for (const DesktopEntry& e : entries) ids << e.id;
        ids.sort();
        QCOMPARE(ids, (QStringList{"code", "escaped", "firefox", "kde-konsole", "org.example.Editor",
                                   "org.gnome.Terminal"}));
        for (const DesktopEntry& e : entries) {
            if (e.id == "code") QCOMPARE(e.name, QStringLiteral("Code (mine)"));
            if (e.id == "firefox") QCOMPARE(e.name, QStringLiteral("Firefox"));  // not the action's Name
            if (e.id == "escaped") QCOMPARE(e.name, QStringLiteral("Two Words\\here"));
        }
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("StartupWMClass matches the class")
            << "exampleed" << "ExampleEd" << "org.example.Editor" << "Example Editor" << false;
        QTest::newRow("StartupWMClass matches the instance")
            << "ExampleEd" << "Something" << "org.example.Editor" << "Example Editor" << false;
        QTest::newRow("ID equals the class, any case") << "Navigator" << "Firefox" << "firefox" << "Firefox" << false;
        QTest::newRow("ID equals the instance") << "code" << "Code-OSS" << "code" << "Code (mine)" << false;
        QTest::newRow("terminal by category") << "gnome-terminal-server" << "Gnome-terminal" << "org.gnome.Terminal"
                                              << "Terminal" << true;
        QTest::newRow("terminal by known class") << "xterm" << "XTerm" << "XTerm" << "XTerm" << true;
        QTest::newRow("no desktop file") << "foo" << "Foo" << "Foo" << "Foo" << false;
        QTest::newRow("hidden entry hides the system one") << "gone" << "Gone" << "Gone" << "Gone" << false;
        QTest::newRow("class that looks like a path") << "x" << "../../etc/passwd" << "../../etc/passwd"
                                                      << "../../etc/passwd" << false;
        QTest::newRow("only an instance") << "lonely" << "" << "lonely" << "lonely" << false;
    }
    void resolution()
    {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, terminal);
        const AppIdentity app = resolveApplication(entries, instance, windowClass);
        QCOMPARE(app.id, id);
        QCOMPARE(app.name, name);
        QCOMPARE(app.terminal, terminal);
    }

    void foldersFollowXdg()
    {
        qputenv("XDG_DATA_HOME", "/h/data");
        qputenv("XDG_DATA_DIRS", "/a:relative:/b/");
        QCOMPARE(applicationFolders(), (QStringList{"/h/data/applications", "/a/applications", "/b/applications"}));
        qunsetenv("XDG_DATA_DIRS");
        QCOMPARE(applicationFolders(),
                 (QStringList{"/h/data/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "tst_desktopentries.moc"
