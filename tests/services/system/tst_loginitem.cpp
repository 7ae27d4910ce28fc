/*
 * Checks the autostart entry that LoginItem keeps under XDG_CONFIG_HOME: where it lives, how
 * turning it on and off behaves, how a program path is quoted into its Exec line, which existing
 * entries count as enabled, and that each failed change logs exactly one line with a fixed prefix.
 * init gives every test function and data row its own fresh config folder, so no entry carries
 * over. One test hands the written entry to gio launch and checks that a recording script receives
 * its own path and no arguments.
 */
#include "services/system/LoginItem.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every failure line must begin with this and carry some detail after it.
const QString failurePrefix = QStringLiteral("Tovrin: login item change failed: ");

// A missing or unreadable file reads as empty, so checks on a removed entry compare against an
// empty array instead of failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY inside a void helper only returns from the helper: the test is marked failed but the
// caller keeps running.
void writeFile(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A program that records its arguments, at a path that needs every kind of
// quoting. (No "%": written as "%%" it is right, but GLib looks for the
// program before it expands "%%" and so refuses such an entry.)
QString makeRecordingProgram(const QString& root, const QString& record)
{
    // The folder name holds double and single quotes, a dollar sign, a backslash, spaces and
    // parentheses, and the file name adds an apostrophe and backticks, so the Exec line needs
    // every kind of escape.
    const QString folder = root + QStringLiteral("/My \"quoted\" $HOME 'odd' \\ (dir)");
    if (!QDir().mkpath(folder)) return {};
    const QString program = folder + QStringLiteral("/tovrin's `prog`");
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The script writes its own path and then each argument, each followed by a bar, into the
    // record file; with no arguments the record is the path and one bar.
    file.write("#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" + QFile::encodeName(record) + "\"\n");
    file.close();
    // The owner execute bit lets gio start the script.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return program;
}
}  // namespace

class TestLoginItem : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_config;

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous QTemporaryDir and the entries inside it.
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    }

    void entryIsInTheAutostartFolder()
    {
        QCOMPARE(LoginItem::entryPath(), m_config->path() + QStringLiteral("/autostart/tovrin.desktop"));
    }

    void onOffAndOffAgain()
    {
        LogCapture log;
        const QString program = QStringLiteral("/opt/My Apps/it's \"tovrin\"");
        QVERIFY(!LoginItem::isEnabled());

        LoginItem::set(true, program);
        QVERIFY(LoginItem::isEnabled());
        const QByteArray entry = readAll(LoginItem::entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        // The file holds Exec="/opt/My Apps/it's \\"tovrin\\"": the space forces quoting, each
        // inner double quote gets two backslashes, and the single quote stays as it is.
        QVERIFY(entry.contains("\nExec=\"/opt/My Apps/it's \\\\\"tovrin\\\\\"\"\n"));

        LoginItem::set(true, program);  // on twice: still one entry
        QVERIFY(LoginItem::isEnabled());
        // Hidden files count too, so a leftover temporary or backup file would also show up.
        QCOMPARE(QDir(m_config->path() + "/autostart").entryList(QDir::Files | QDir::Hidden).size(), 1);

        LoginItem::set(false);
        QVERIFY(!LoginItem::isEnabled());
        QVERIFY(!QFile::exists(LoginItem::entryPath()));

        // Turning off when no entry exists must stay silent, as the empty log below shows.
        LoginItem::set(false);
        QVERIFY(!LoginItem::isEnabled());
        QCOMPARE(log.lines(), QStringList());
    }

    void onUsesThisProgram()
    {
        LoginItem::set(true);
        QVERIFY(LoginItem::isEnabled());
        // With no program given, set uses the running test binary; the test expects it unquoted,
        // so the build path must contain no character that needs quoting.
        QVERIFY(readAll(LoginItem::entryPath()).contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\n"));
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // Quoting is added only when a character needs it. Inside quotes a double quote, dollar,
        // backtick or backslash is escaped, and that result is escaped again, so a quote becomes
        // \\" and one backslash becomes four. A percent sign is doubled whether quoted or not.
        // Line break and tab become \n and \t. Non-ASCII letters stay bare.
        QTest::newRow("plain") << "/usr/bin/tovrin" << "/usr/bin/tovrin";
        QTest::newRow("space") << "/opt/my apps/tovrin" << "\"/opt/my apps/tovrin\"";
        QTest::newRow("double quote") << "/opt/a\"b/tovrin" << "\"/opt/a\\\\\"b/tovrin\"";
        QTest::newRow("single quote") << "/home/o'neil/tovrin" << "\"/home/o'neil/tovrin\"";
        QTest::newRow("dollar") << "/opt/$x/tovrin" << "\"/opt/\\\\$x/tovrin\"";
        QTest::newRow("backtick") << "/opt/`x`/tovrin" << "\"/opt/\\\\`x\\\\`/tovrin\"";
        QTest::newRow("backslash") << "/opt/a\\b/tovrin" << "\"/opt/a\\\\\\\\b/tovrin\"";
        QTest::newRow("percent, unquoted") << "/opt/100%/tovrin" << "/opt/100%%/tovrin";
        QTest::newRow("percent, quoted") << "/opt/100% x/tovrin" << "\"/opt/100%% x/tovrin\"";
        QTest::newRow("line break") << "/opt/a\nb/tovrin" << "\"/opt/a\\nb/tovrin\"";
        QTest::newRow("tab") << "/opt/a\tb/tovrin" << "\"/opt/a\\tb/tovrin\"";
        QTest::newRow("shell characters") << "/opt/a;b&c|d<e>f*g?h#i(j)~k/tovrin"
                                          << "\"/opt/a;b&c|d<e>f*g?h#i(j)~k/tovrin\"";
        QTest::newRow("non-ASCII") << "/opt/Ünïcødé/tovrin" << "/opt/Ünïcødé/tovrin";
    }
    void execQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(LoginItem::execValue(program), exec);
    }

    // The desktop's own launcher (GLib's, through `gio launch`) starts exactly
    // our program, with no arguments, from the entry we wrote.
    void aDesktopLauncherStartsTheEntry()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty()) {
            // On CI a missing gio is a failure; elsewhere it is only a skip.
            if (qgetenv("CI") == "true") QFAIL("gio is not installed");
            QSKIP("gio is not installed");
        }
        QTemporaryDir root;
        const QString record = root.filePath(QStringLiteral("record"));
        const QString program = makeRecordingProgram(root.path(), record);
        QVERIFY(!program.isEmpty());

        LoginItem::set(true, program);
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), LoginItem::entryPath()});
        QVERIFY(launch.waitForFinished(20000));
        QCOMPARE(launch.exitCode(), 0);
        // gio launch may return before the started program writes, so the record is polled for up
        // to 20 seconds instead of read once.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && !readAll(record).isEmpty(), 20000);
        // Exactly the path and one bar shows the launcher passed no arguments and unescaped the
        // path back to its original form.
        QCOMPARE(QString::fromUtf8(readAll(record)), program + QLatin1Char('|'));
    }

    void hiddenOrSwitchedOffEntriesAreNotEnabled_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        // Only keys in the [Desktop Entry] group count. Hidden=true or
        // X-GNOME-Autostart-enabled=false there turns the entry off, and the same key in an action
        // group does not. An entry without Exec, or an empty file, is not enabled.
        QTest::newRow("ours") << QByteArray("[Desktop Entry]\nType=Application\nExec=tovrin\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=tovrin\nHidden=true\n") << false;
        QTest::newRow("switched off")
            << QByteArray("[Desktop Entry]\nExec=tovrin\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=tovrin\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("no command") << QByteArray("[Desktop Entry]\nType=Application\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void hiddenOrSwitchedOffEntriesAreNotEnabled()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        writeFile(LoginItem::entryPath(), entry);
        QCOMPARE(LoginItem::isEnabled(), enabled);
    }

    void onReplacesASwitchedOffEntry()
    {
        // A switched-off file already sits at the entry path; turning on must overwrite it, not
        // treat an existing file as enabled.
        writeFile(LoginItem::entryPath(), "[Desktop Entry]\nExec=tovrin\nX-GNOME-Autostart-enabled=false\n");
        LoginItem::set(true, QStringLiteral("/usr/bin/tovrin"));
        QVERIFY(LoginItem::isEnabled());
    }

    void failureToTurnOnIsLoggedOnce()
    {
        // A plain file named autostart blocks creating the folder, so writing the entry fails.
        writeFile(m_config->path() + QStringLiteral("/autostart"), "not a folder");
        LogCapture log;
        LoginItem::set(true, QStringLiteral("/usr/bin/tovrin"));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(failurePrefix), qPrintable(log.lines().first()));
        QVERIFY(log.lines().first().size() > failurePrefix.size());
        QVERIFY(!LoginItem::isEnabled());
    }

    void failureToTurnOffIsLoggedOnce()
    {
        // The entry path is made a non-empty folder, which removing a file cannot clear, so
        // turning off fails.
        writeFile(LoginItem::entryPath() + QStringLiteral("/inside"), "a folder where the entry belongs");
        LogCapture log;
        LoginItem::set(false);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(failurePrefix), qPrintable(log.lines().first()));
    }

    void failureToWriteTheEntryIsLoggedOnce()
    {
        // The same folder blocks writing the entry file, so turning on fails at the write.
        writeFile(LoginItem::entryPath() + QStringLiteral("/inside"), "a folder where the entry belongs");
        LogCapture log;
        LoginItem::set(true, QStringLiteral("/usr/bin/tovrin"));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(failurePrefix), qPrintable(log.lines().first()));
    }
};

QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
