/*
 * Checks Permissions: the microphone counts as already authorized, callers pass fixed page names,
 * soundSettingsCommand picks a program and arguments for each desktop name from a lookup of
 * installed programs, and openSettings starts programs for each page. FakePrograms replaces PATH
 * with a temporary folder of shell scripts. Each script appends how it was started to one shared
 * record file. When FakePrograms goes out of scope it puts PATH and XDG_CURRENT_DESKTOP back. The
 * openSettings tests compare that record and the captured log.
 */
#include "services/system/Permissions.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A folder on PATH of fake programs that record how they were started.
class FakePrograms {
public:
    // The old values are saved before PATH is replaced, so only the fake folder is searched; the
    // destructor writes both back even after a test changed the desktop name.
    FakePrograms() : m_oldPath(qgetenv("PATH")), m_oldDesktop(qgetenv("XDG_CURRENT_DESKTOP"))
    {
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~FakePrograms()
    {
        qputenv("PATH", m_oldPath);
        qputenv("XDG_CURRENT_DESKTOP", m_oldDesktop);
    }
    void add(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each run appends one line: the script's path, a space, then its arguments, so
        // gnome-control-center started with sound records "<path> sound".
        file.write("#!/bin/sh\necho \"$0 $*\" >> \"" + QFile::encodeName(record()) + "\"\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString record() const { return m_dir.filePath(QStringLiteral("record.txt")); }
    QString recorded() const
    {
        QFile file(record());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Holds the scripts and the record file, and is removed with the object.
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QByteArray m_oldDesktop;
};
}  // namespace

class TestPermissions : public QObject {
    Q_OBJECT
private slots:
    void microphoneNeedsNoPermission() { QVERIFY(Permissions::microphoneAuthorized()); }

    void anchorsAreThoseCallersPass()
    {
        QCOMPARE(QString(Permissions::microphonePage), QStringLiteral("Privacy_Microphone"));
        QCOMPARE(QString(Permissions::keyboardAccessPage), QStringLiteral("Privacy_Accessibility"));
    }

    void soundSettingsForEachDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("command");  // program name and arguments; empty: none
        const QStringList all{"gnome-control-center", "budgie-control-center", "systemsettings", "cinnamon-settings",
                              "mate-volume-control", "pavucontrol", "pavucontrol-qt"};
        // Expected picks, row by row. The desktop's own settings program comes first. The desktop
        // name matches regardless of case, and also inside a colon-separated list. systemsettings5
        // is used when systemsettings is missing. pavucontrol --tab=4 covers other or unnamed
        // desktops, and pavucontrol-qt is used when neither of those is present. There is no
        // command when only another desktop's program is installed.
        QTest::newRow("GNOME") << "GNOME" << all << "gnome-control-center sound";
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << all << "gnome-control-center sound";
        QTest::newRow("Plasma 6") << "KDE" << all << "systemsettings kcm_pulseaudio";
        QTest::newRow("Plasma 5") << "KDE" << QStringList{"systemsettings5", "pavucontrol"}
                                  << "systemsettings5 kcm_pulseaudio";
        QTest::newRow("Cinnamon") << "X-Cinnamon" << all << "cinnamon-settings sound";
        QTest::newRow("MATE") << "MATE" << all << "mate-volume-control";
        QTest::newRow("Xfce") << "XFCE" << all << "pavucontrol --tab=4";
        QTest::newRow("no desktop named") << "" << all << "pavucontrol --tab=4";
        QTest::newRow("GNOME without its settings")
            << "GNOME" << QStringList{"pavucontrol-qt", "systemsettings"} << "pavucontrol-qt";
        QTest::newRow("case of the name") << "gnome" << all << "gnome-control-center sound";
        QTest::newRow("nothing installed") << "GNOME" << QStringList{} << "";
        QTest::newRow("only another desktop's") << "XFCE" << QStringList{"gnome-control-center"} << "";
    }
    void soundSettingsForEachDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, command);
        // The lookup stands in for a PATH search: installed names map to /usr/bin/<name>, others
        // to an empty string.
        const auto found = Permissions::soundSettingsCommand(desktop, [&](const QString& name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        });
        if (command.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        // mid(9) drops the nine characters of "/usr/bin/", leaving the bare name to compare with
        // the first word of command.
        QCOMPARE(QStringList{found->program.mid(9)} + found->arguments, command.split(' '));
        QVERIFY(found->program.startsWith("/usr/bin/"));
    }

    void microphoneOpensTheDesktopsSoundSettings()
    {
        FakePrograms programs;
        programs.add("gnome-control-center");
        programs.add("xdg-open");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        LogCapture log;
        Permissions::openSettings(Permissions::microphonePage);
        // Polled, since the record may be written after openSettings returns.
        QTRY_COMPARE(programs.recorded(), programs.path("gnome-control-center") + " sound\n");
        QCOMPARE(log.lines(), QStringList());
    }

    void microphoneWithNoSoundSettingsLogsOneLine()
    {
        FakePrograms programs;
        programs.add("xdg-open");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        LogCapture log;
        Permissions::openSettings(Permissions::microphonePage);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("Tovrin: "));
        // The wait gives a wrongly started program time to write before the record is checked
        // empty.
        QTest::qWait(300);
        QCOMPARE(programs.recorded(), QString());
    }

    // Keyboard access has nothing to open; in particular no settings address
    // of another system goes to xdg-open.
    void keyboardAccessOpensNothingAndLogsOneLine()
    {
        FakePrograms programs;
        programs.add("xdg-open");
        programs.add("gnome-control-center");
        // Sound settings programs are present, so any fallback to them would show up in the
        // record.
        programs.add("pavucontrol");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        LogCapture log;
        Permissions::openSettings(Permissions::keyboardAccessPage);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("Tovrin: "));
        QTest::qWait(300);
        QCOMPARE(programs.recorded(), QString());
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
