/*
 * Exercises Library, which keeps history, dictionary, snippets, custom modes and per-app rules as
 * JSON list files in one data folder, against real temporary folders and settings files. The
 * Fixture builds each Library with its own settings store and a clock the test controls. Its read
 * helpers first wait for the library's pending saves, since saves land on a writer thread. The
 * tests cover start-up seeding and file repair, failed and refused saves, background history
 * loading, retention, look-ups, and statistics computed in the local zone that TimeZoneScope
 * switches.
 */
#include "model/store/HistoryPruning.h"
#include "model/store/Library.h"
#include "model/store/RecordCoding.h"
#include "model/store/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include "model/store/SettingsStore.h"
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <ctime>
#include <limits>
#include <unicode/uchar.h>

using namespace Qt::StringLiterals;

namespace {
// Runs with the local time zone set to `zone` while it lives.
class TimeZoneScope {
public:
    // Records whether TZ was set at all, not only its value, so the destructor can tell an unset
    // variable from a set one and restore exactly the earlier state.
    explicit TimeZoneScope(const QByteArray& zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ now, so local-time conversions after this line use
        // the new zone.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had) qputenv("TZ", m_old);
        else qunsetenv("TZ");
        // Rereading TZ after restoring it keeps later cases in the same process from running in
        // the zone this scope set.
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// A wall-clock time in the process's current zone: with a TimeZoneScope alive, 23:55 means 23:55
// there, whatever that day's offset from UTC.
QDateTime local(QDate day, int hour, int minute) { return QDateTime(day, QTime(hour, minute), Qt::LocalTime); }

TranscriptEntry entry(const QDateTime& date, const QString& text,
                      TranscriptEntry::Source source = TranscriptEntry::Source::dictation, double duration = 1)
{
    // Fills every field a saved record carries, with rawText equal to text, so round-trip
    // comparisons have nothing left at a default.
    TranscriptEntry e;
    e.date = date;
    e.text = text;
    e.rawText = text;
    e.duration = duration;
    e.modeName = u"Clean"_s;
    e.modelName = u"Parakeet v3"_s;
    e.source = source;
    return e;
}

AppRule rule(const char* bundleID, const char* modeID, bool autoSubmit = false)
{
    // Each call draws a fresh UUID, so two calls with the same arguments still give distinct
    // rules; the bundle ID fills both text fields before the mode ID.
    return AppRule{QUuid::createUuid(), QString::fromLatin1(bundleID), QString::fromLatin1(bundleID),
                   QString::fromLatin1(modeID), autoSubmit};
}

// A library on a temporary folder with its own settings file and a clock the test sets.
class Fixture {
public:
    // The store is made from a settings file inside dir, and settings is bound to that store. This
    // relies on dir, then store, then settings being declared in that order, because members are
    // built in declaration order.
    Fixture() : store(SettingsStore::forFile(dir.filePath(u"settings.conf"_s))), settings(*store) {}

    // Setting base moves the data folder elsewhere; tests use it for a small filesystem or for a
    // path that can never be a folder.
    QString folder() const { return (base.isEmpty() ? dir.path() : base) + u"/data/Tovrin"_s; }
    QString path(const char* name) const { return folder() + u'/' + QLatin1StringView(name); }

    std::unique_ptr<Library> open(bool inMemory = false, bool guest = false, bool inBackground = false)
    {
        // The clock lambda captures this rather than a copy of now, so assigning f.now later moves
        // this library's clock as well.
        auto library = std::make_unique<Library>(
            Library::Setup{inMemory, folder(), &settings, [this] { return now; }, guest, inBackground});
        // last is a QPointer, so it turns null once the library is destroyed, and settle() then
        // does nothing instead of touching a dead object.
        last = library.get();
        return library;
    }

    // What is on disk once the last library's saves are done.
    void settle() const
    {
        if (last) last->waitForSaves();
    }

    QByteArray read(const char* name) const
    {
        // Waiting first means the bytes read reflect every save requested so far, never a
        // half-done one.
        settle();
        QFile file(path(name));
        // A file that cannot be opened reads as a marker unlike any list file, so comparisons with
        // expected contents fail visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    void write(const char* name, const QByteArray& data) const
    {
        // mkpath first, so tests can plant files before any library has created the folder.
        QDir().mkpath(folder());
        QFile file(path(name));
        // On failure QVERIFY records it and returns from this helper; the calling test keeps
        // running, but it is already marked as failed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    template <typename Record>
    QList<Record> decoded(const char* name) const
    {
        QString error;
        // A file that does not decode logs its reason and yields an empty list, so the test's
        // comparison fails with the reason in the output.
        auto records = RecordCoding::decode<Record>(read(name), error);
        if (!records) qWarning("%s: %s", name, qPrintable(error));
        return records.value_or(QList<Record>());
    }

    QStringList files() const
    {
        settle();
        // Hidden entries are listed too, so a leftover dot-named temporary file would show.
        // Sorting by name makes the result comparable with allFiles.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    QString base;  // where the data folder goes; empty: in `dir`
    QPointer<Library> last;
    std::shared_ptr<SettingsStore> store;
    SettingsStore& settings;
    // A fixed clock; the unreadable- names expected in the tests carry its seconds since the
    // epoch.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);
};

// Already sorted by name, the order files() returns, so the two compare directly.
const QStringList allFiles{u"app-rules.json"_s, u"dictionary.json"_s, u"history.json"_s, u"modes.json"_s,
                           u"snippets.json"_s};
}  // namespace

// Each slot is one QTest case, fed rows by its _data slot, and each case builds its own Fixture,
// so no case sees another's folder or settings.
class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    // ---- Start-up and files ----

    void firstStartWritesFiveFiles()
    {
        Fixture f;
        // The folder does not exist yet, so what follows shows the library creates it.
        QVERIFY(!QFileInfo::exists(f.folder()));
        auto library = f.open();
        QVERIFY(QFileInfo(f.folder()).isDir());
        // Qt's Owner, Group and Other bits. The User bits, which Qt reports for the current user,
        // are masked out, so the check is that the owner alone may read, write and enter the
        // folder.
        const auto ownerGroupOther = QFileDevice::Permissions(0x7077);
        QCOMPARE(QFileInfo(f.folder()).permissions() & ownerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(f.files(), allFiles);
        for (const char* name : {Library::historyFile, Library::dictionaryFile, Library::snippetsFile,
                                 Library::modesFile}) {
            // Each empty list is written as an empty JSON array plus a newline, the exact layout a
            // save produces.
            QCOMPARE(f.read(name), QByteArray("[]\n"));
        }
        QCOMPARE(f.decoded<AppRule>(Library::appRulesFile), AppRule::defaults());
        QCOMPARE(library->appRules(), AppRule::defaults());
        // Seeding the default rules also stores the seeding flag.
        QCOMPARE(f.settings.value(u"seededClaudeRule"_s).toBool(), true);
    }

    void listsRoundTripThroughTheFiles()
    {
        Fixture f;
        // The extra 123 milliseconds are what the file drops.
        const TranscriptEntry dictated = entry(QDateTime::fromMSecsSinceEpoch(1769999000123, Qt::UTC), u"Hello"_s);
        const DictionaryTerm term{QUuid::createUuid(), u"Tovrin"_s, {u"tov rin"_s}};
        const Snippet snippet{QUuid::createUuid(), u"sig"_s, u"Best, Ann"_s};
        const Mode mode{QUuid::createUuid().toString(QUuid::WithoutBraces), u"Mine"_s, u"star"_s, u"s"_s,
                        u"Be brief."_s, true, false};
        {
            // The library lives only in this block; destroying it must leave every list on disk
            // for the reopen below.
            auto library = f.open();
            library->setHistory({entry(f.now, u"first save"_s)});
            library->setHistory({dictated});  // two saves in a row: the file holds the second
            library->setDictionary({term});
            library->setSnippets({snippet});
            library->setCustomModes({mode});
            library->setAppRules({rule("code", "code", true)});
        }
        // A new library reads the files back, so nothing can carry over in memory.
        auto reopened = f.open();
        QCOMPARE(reopened->history().size(), 1);
        TranscriptEntry expected = dictated;
        expected.date = QDateTime::fromSecsSinceEpoch(1769999000, Qt::UTC);  // kept to the second
        QCOMPARE(reopened->history().front(), expected);
        QCOMPARE(reopened->dictionary(), QList<DictionaryTerm>{term});
        QCOMPARE(reopened->snippets(), QList<Snippet>{snippet});
        QCOMPARE(reopened->customModes(), QList<Mode>{mode});
        // Only the rule set above comes back. The first open stored the seeding flag, so the
        // default rule is not added again.
        QCOMPARE(reopened->appRules().size(), 1);
        QCOMPARE(reopened->appRules().front().bundleID, u"code"_s);
    }

    void claudeRuleIsSeededOnce_data()
    {
        QTest::addColumn<QByteArray>("rulesFile");  // empty: no rules file
        QTest::addColumn<QStringList>("expectedBundles");
        const AppRule mail = rule("com.apple.mail", "email");
        const auto file = [](const QList<AppRule>& rules) { return *RecordCoding::encode(rules); };
        // The seeded rule goes in front of stored rules that lack it.
        QTest::newRow("rules without the Claude rule")
            << file({mail}) << QStringList{u"com.anthropic.claudefordesktop"_s, u"com.apple.mail"_s};
        // An existing but empty list still gets the rule, because the flag is unset.
        QTest::newRow("an empty list") << QByteArray("[]") << QStringList{u"com.anthropic.claudefordesktop"_s};
        // A stored rule for the same bundle keeps its place, and no second copy is added.
        QTest::newRow("rules that have it elsewhere")
            << file({mail, rule("com.anthropic.claudefordesktop", "email")})
            << QStringList{u"com.apple.mail"_s, u"com.anthropic.claudefordesktop"_s};
    }
    void claudeRuleIsSeededOnce()
    {
        QFETCH(QByteArray, rulesFile);
        QFETCH(QStringList, expectedBundles);
        Fixture f;
        // The rules file is planted before the first open, while the seeding flag is still unset.
        f.write(Library::appRulesFile, rulesFile);
        const auto bundles = [](const QList<AppRule>& rules) {
            QStringList ids;
            for (const AppRule& r : rules) ids.append(r.bundleID);
            return ids;
        };
        {
            auto library = f.open();
            QCOMPARE(bundles(library->appRules()), expectedBundles);
            // The file matches the list in memory, so seeding is saved straight away.
            QCOMPARE(bundles(f.decoded<AppRule>(Library::appRulesFile)), expectedBundles);
            if (expectedBundles.front() == u"com.anthropic.claudefordesktop"_s) {
                // When seeding happened, the front rule is exactly the library's built-in rule, id
                // included, not merely one with the same bundle.
                QCOMPARE(library->appRules().front(), AppRule::claude());
            }
            // The user deletes it.
            QList<AppRule> rules = library->appRules();
            rules.removeIf([](const AppRule& r) { return r.bundleID == u"com.anthropic.claudefordesktop"_s; });
            library->setAppRules(rules);
        }
        QSettings reread(f.settings.fileName(), QSettings::IniFormat);  // the flag as text from the file
        QCOMPARE(reread.value(u"seededClaudeRule"_s).toString(), u"true"_s);
        // With the flag stored, a restart does not seed again, so the user's deletion holds.
        auto restarted = f.open();
        QVERIFY(!bundles(restarted->appRules()).contains(u"com.anthropic.claudefordesktop"_s));
    }

    // Only a first run gets the Linux defaults: a list stored by an earlier
    // version, with the identifiers of the time, is left exactly as it is.
    void storedRulesStayAsTheyAre()
    {
        Fixture f;
        const QList<AppRule> stored{rule("com.anthropic.claudefordesktop", "clean"), rule("com.apple.mail", "email"),
                                    rule("com.apple.Terminal", "code")};
        // encode gives the layout a save writes, so a library that only loaded this file has no
        // reason to rewrite it.
        const QByteArray bytes = *RecordCoding::encode(stored);
        f.write(Library::appRulesFile, bytes);
        auto library = f.open();
        QCOMPARE(library->appRules(), stored);
        // Byte-for-byte equal: no rewrite, no seeding and no identifiers swapped for newer
        // defaults.
        QCOMPARE(f.read(Library::appRulesFile), bytes);
    }

    void deletedRulesFileBringsTheDefaultsBack()
    {
        Fixture f;
        // The temporary library is destroyed at the end of this statement, after it has stored the
        // flag and saved its own rule.
        f.open()->setAppRules({rule("firefox", "message")});
        // Removing the file while the flag stays set shows that a missing rules file falls back to
        // the full defaults, not to an empty list.
        QVERIFY(QFile::remove(f.path(Library::appRulesFile)));
        auto library = f.open();
        QCOMPARE(library->appRules(), AppRule::defaults());  // one Claude rule, from the defaults
        QCOMPARE(f.decoded<AppRule>(Library::appRulesFile), AppRule::defaults());
    }

    void seedingFlagIsReadStrictly()
    {
        Fixture f;
        // A value that is not a boolean counts as not yet seeded.
        f.settings.setValue(u"seededClaudeRule"_s, u"banana"_s);
        f.write(Library::appRulesFile, "[]");
        auto library = f.open();
        QCOMPARE(library->appRules(), QList<AppRule>{AppRule::claude()});
        // Once the rule is added, the flag is overwritten with a real boolean.
        QCOMPARE(f.settings.value(u"seededClaudeRule"_s), QVariant(true));
    }

    void rulesWithoutAutoSubmitAreWrittenBack()
    {
        Fixture f;
        // The flag is preset so that no default rule is added and the list holds only the record
        // below.
        f.settings.setValue(u"seededClaudeRule"_s, true);
        // A record in an older shape, without autoSubmit.
        f.write(Library::appRulesFile, R"json([{"id":"11111111-2222-4333-8444-555555555555","bundleID":"code",
                                        "appName":"VS Code","modeID":"code"}])json");
        auto library = f.open();
        QCOMPARE(library->appRules().size(), 1);
        QCOMPARE(library->appRules().front().autoSubmit, false);
        // The pattern matches the indented layout a save writes, so finding it shows the file was
        // rewritten with the field filled in.
        QVERIFY(f.read(Library::appRulesFile).contains("\"autoSubmit\" : false,"));
    }

    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");
        // Well-formed JSON whose source value the decoder does not know; errors count records from
        // 1.
        const QByteArray history = R"json([{"id":"C0FFEE00-1234-4ABC-8DEF-0123456789AB","date":"2026-03-29T10:00:00Z",
            "text":"t","rawText":"r","duration":1,"modeName":"Clean","modelName":"M","source":"podcast"}])json";
        QTest::newRow("history with an unknown source")
            << QByteArray(Library::historyFile) << history << u"record 1: unknown source \"podcast\""_s;
        QTest::newRow("modes without builtIn")
            << QByteArray(Library::modesFile)
            << QByteArray(R"json([{"id":"m","name":"n","icon":"i","summary":"s","prompt":"p","removeFillers":true}])json")
            << u"record 1: \"builtIn\" is missing"_s;
        // Bytes that stop inside a string, as a file cut off mid-write would.
        QTest::newRow("snippets cut off half-way")
            << QByteArray(Library::snippetsFile) << QByteArray("[\n  {\n    \"expansion\" : \"Best,")
            << u"record 1: not valid JSON: unterminated string at offset 25"_s;
    }
    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        Fixture f;
        // Good files beside the bad one load normally.
        const DictionaryTerm term{QUuid::createUuid(), u"Tovrin"_s, {}};
        const QList<AppRule> rules{rule("code", "code")};
        f.write(Library::dictionaryFile, *RecordCoding::encode(QList<DictionaryTerm>{term}));
        f.write(Library::appRulesFile, *RecordCoding::encode(rules));
        f.write(file.constData(), contents);

        // Captures the log from here on, so the single expected line can be checked.
        LogCapture log;
        auto library = f.open();
        // The kept copy is named unreadable-, then the library clock's seconds since the epoch,
        // then the original name.
        const QString keptName = u"unreadable-1770000000-"_s + QString::fromLatin1(file);
        QCOMPARE(log.lines(), QStringList{u"Tovrin: couldn't read %1 (%2); kept it as %3"_s.arg(
                                  QString::fromLatin1(file), error, keptName)});
        QCOMPARE(f.read(keptName.toLatin1().constData()), contents);
        // A fresh empty list takes the original name, so the next start reads cleanly.
        QCOMPARE(f.read(file.constData()), QByteArray("[]\n"));
        QCOMPARE(library->dictionary(), QList<DictionaryTerm>{term});
        // The rules file was valid but the flag was unset, so the default rule sits in front of
        // the stored one.
        QCOMPARE(library->appRules().mid(1), rules);  // after the seeded Claude rule
        // Five list files plus the one kept copy.
        QCOMPARE(f.files().size(), 6);
    }

    void fileThatCannotBeMovedAsideIsNotOverwritten()
    {
        Fixture f;
        const QByteArray bad = "this is no JSON";
        f.write(Library::historyFile, bad);
        // A file already under the name the bad file would move to makes that rename fail.
        f.write("unreadable-1770000000-history.json", "an older copy");  // the new name is taken
        LogCapture log;
        auto library = f.open();
        QCOMPARE(log.lines(), QStringList{u"Tovrin: couldn't read history.json (not a JSON array) nor move it aside (File "
                                          u"exists); left it as it is"_s});
        // The unreadable history is not loaded, not even in part.
        QVERIFY(library->history().isEmpty());
        QCOMPARE(f.read(Library::historyFile), bad);
        QCOMPARE(f.read("unreadable-1770000000-history.json"), QByteArray("an older copy"));
        QCOMPARE(f.read(Library::dictionaryFile), QByteArray("[]\n"));  // the others are written

        library->add(entry(f.now, u"new words"_s), HistoryRetention::forever);  // the next change replaces it
        // Exactly one record, the new entry: nothing of the bad bytes was merged in.
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile).size(), 1);
    }

    // The headless run reads the dictionary and the modes only, and a file it
    // cannot read stays where it is: a guest leaves the folder as it found it.
    void transcriptionGuestReadsOnlyWhatItUses()
    {
        Fixture f;
        const DictionaryTerm term{QUuid::createUuid(), u"Tovrin"_s, {}};
        f.write(Library::dictionaryFile, *RecordCoding::encode(QList<DictionaryTerm>{term}));
        // Unreadable modes: this run reads them and logs the failure, but must neither move nor
        // replace them.
        f.write(Library::modesFile, "not a list");
        // History holds junk too, yet no log line about it is expected, since this run never reads
        // it.
        f.write(Library::historyFile, "not read either");
        f.write(Library::snippetsFile, "[]");
        // Recorded before the library starts, to show that no file is created, renamed or removed.
        const QStringList before = f.files();

        LogCapture log;
        // Positional Setup fields: on disk, this folder, these settings, the fixture clock; the
        // remaining fields keep their defaults until transcriptionOnly is set below.
        Library::Setup setup{false, f.folder(), &f.settings, [&f] { return f.now; }};
        setup.transcriptionOnly = true;
        Library library(setup);
        // Waiting means any save the library had started would have landed before the files are
        // listed.
        library.waitForSaves();
        QCOMPARE(library.dictionary(), QList<DictionaryTerm>{term});
        QVERIFY(library.customModes().isEmpty());
        QVERIFY(library.history().isEmpty());
        QCOMPARE(log.lines(), QStringList{u"Tovrin: couldn't read modes.json (not a JSON array); left it as it is"_s});
        QCOMPARE(f.files(), before);
        QCOMPARE(f.read(Library::modesFile), QByteArray("not a list"));
        // Without seeding, not even the flag is written.
        QVERIFY(!f.settings.contains(QLatin1StringView(Library::seededClaudeRuleKey)));
    }

    // A data folder that cannot exist (its parent is a device): nothing is
    // said to be kept aside, and a failed save says that there is no file.
    void dataFolderThatCannotExist()
    {
        Fixture f;
        // /dev/null is a character device, so a data folder below it can never be created.
        f.base = u"/dev/null"_s;
        LogCapture log;
        auto library = f.open();
        // A change forces a save, which must fail.
        library->add(entry(f.now, u"words"_s), HistoryRetention::forever);
        library->waitForSaves();
        const QStringList lines = log.lines();
        QVERIFY2(!lines.join(u'\n').contains(u"kept it as"_s), qPrintable(lines.join(u'\n')));
        // The failure names the stat error and says that no file exists, rather than claiming a
        // copy was kept.
        QVERIFY2(lines.contains(u"Tovrin: couldn't save history.json (stat: Not a directory); there is no file of it"_s),
                 qPrintable(lines.join(u'\n')));
    }

    void inMemoryTouchesNoFileAndNoSetting()
    {
        Fixture f;
        {
            auto library = f.open(true);
            // In memory, not even the default rules are seeded.
            QVERIFY(library->appRules().isEmpty());
            library->setHistory({entry(f.now, u"a"_s)});
            library->add(entry(f.now, u"b"_s), HistoryRetention::week);
            library->prune(HistoryRetention::week);
            library->setDictionary({DictionaryTerm{}});
            library->setSnippets({Snippet{}});
            library->setCustomModes({Mode{}});
            library->setAppRules(AppRule::defaults());
            // Both entries are stamped now, so the add with week retention and the prune keep them
            // both.
            QCOMPARE(library->history().size(), 2);
            QVERIFY(library->folder().isEmpty());
        }
        QVERIFY(!QFileInfo::exists(f.folder()));
        QVERIFY(f.settings.allKeys().isEmpty());
        // Saving the settings after the library is gone creates no file, which shows nothing was
        // left pending.
        f.settings.save();
        QVERIFY(!QFileInfo::exists(f.settings.fileName()));

        // Existing files are neither read nor changed.
        const QByteArray history = *RecordCoding::encode(QList<TranscriptEntry>{entry(f.now, u"kept"_s)});
        // A valid history planted on disk before another in-memory library opens.
        f.write(Library::historyFile, history);
        auto library = f.open(true);
        // The planted entry is not loaded.
        QVERIFY(library->history().isEmpty());
        library->setHistory({});
        // Setting an empty history leaves the planted bytes alone.
        QCOMPARE(f.read(Library::historyFile), history);
        QCOMPARE(f.files(), QStringList{u"history.json"_s});
    }

    // ---- Faults: nothing is lost ----

    // A save that cannot be completed (a full disk, a file-size limit) leaves
    // the old bytes of each list in place, leaves no stray file, and says so.
    // Small lists on purpose: they fit a write buffer, which once hid the failure.
    void failedSavesKeepEveryListWhole_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full filesystem") << true;
        QTest::newRow("file-size limit") << false;
    }
    void failedSavesKeepEveryListWhole()
    {
        QFETCH(bool, fullDisk);
        // Built in both rows, but used as the data folder only in the full-disk row.
        SmallTmpfs disk;
        Fixture f;
        if (fullDisk) {
            TOVRIN_REQUIRE_TMPFS(disk);
            f.base = disk.path();
        }
        auto library = f.open();
        // Each list first gets one small record; these saved bytes are what must survive.
        library->setHistory({entry(f.now, u"kept"_s)});
        library->setDictionary({DictionaryTerm{QUuid::createUuid(), u"kept"_s, {}}});
        library->setSnippets({Snippet{QUuid::createUuid(), u"kept"_s, u"kept"_s}});
        library->setCustomModes({Mode{u"kept"_s, u"Kept"_s, u"star"_s, u""_s, u""_s, false, false}});
        library->setAppRules({rule("kept", "clean")});
        QMap<QString, QByteArray> before;
        // The bytes of every file after the successful saves, to compare against once saves fail.
        for (const QString& name : allFiles) before[name] = f.read(name.toLatin1().constData());

        QList<TranscriptEntry> history;
        QList<DictionaryTerm> terms;
        QList<Snippet> snippets;
        QList<Mode> modes;
        QList<AppRule> rules;
        // Thirty records per list make every file far larger than after the first saves.
        for (int i = 0; i < 30; ++i) {
            history.append(entry(f.now, u"new words number %1"_s.arg(i)));
            terms.append(DictionaryTerm{QUuid::createUuid(), u"term %1"_s.arg(i), {u"heard %1"_s.arg(i)}});
            snippets.append(Snippet{QUuid::createUuid(), u"trigger %1"_s.arg(i), u"expansion %1"_s.arg(i)});
            modes.append(Mode{u"mode-%1"_s.arg(i), u"Mode"_s, u"star"_s, u"s"_s, u"p"_s, true, false});
            // rule() draws a fresh id each time, so these are thirty distinct records.
            rules.append(rule("app", "clean"));
        }
        // Set up before the failing saves, so every saveFailed emission is caught.
        QSignalSpy failed(library.get(), &Library::saveFailed);
        {
            // The limit object lives only inside this block, so it is gone before the files are
            // read back below.
            std::optional<FileSizeLimit> limit;
            if (fullDisk) QVERIFY(disk.fill());
            else limit.emplace(2048);
            library->setHistory(history);
            library->setDictionary(terms);
            library->setSnippets(snippets);
            library->setCustomModes(modes);
            library->setAppRules(rules);
            // Waits for all five saves while the full disk or the limit is still in force.
            f.settle();
        }
        for (const QString& name : allFiles) QCOMPARE(f.read(name.toLatin1().constData()), before[name]);
        QCOMPARE(f.files(), allFiles);  // no temporary file left behind
        QCOMPARE(library->history(), history);  // the lists themselves stay as changed
        // One signal per list. QTRY_COMPARE polls the event loop, so signals delivered later still
        // count.
        QTRY_COMPARE(failed.size(), 5);
        QStringList messages;
        for (const auto& arguments : failed) messages.append(arguments.first().toString());
        // The messages come in the order the setters were called: history first, per-app rules
        // last.
        QVERIFY2(messages.first().startsWith(u"Couldn't save the history: "_s), qPrintable(messages.first()));
        QVERIFY2(messages.last().startsWith(u"Couldn't save the per-app rules: "_s), qPrintable(messages.last()));

        disk.makeRoom();  // with room again the next save succeeds
        library->setHistory(history);
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), history);
    }

    // What is found under a list's name at start-up and is not a file is set
    // aside at once, never read, waited on or replaced through a link.
    void oddHistoryFileIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << u"fifo"_s << u"it is a FIFO, not a file"_s;
        QTest::newRow("link to /dev/zero") << u"zero"_s << u"it is a device, not a file"_s;
        QTest::newRow("folder") << u"folder"_s << u"it is a folder, not a file"_s;
        // A link whose target does not exist; the reason is the system error text, not a kind of
        // entry.
        QTest::newRow("dangling link") << u"dangling"_s << u"No such file or directory"_s;
    }
    void oddHistoryFileIsSetAside()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Fixture f;
        QDir().mkpath(f.folder());
        // Encoded for the POSIX calls that create the odd entry.
        const QByteArray path = QFile::encodeName(f.path(Library::historyFile));
        if (kind == u"fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (kind == u"zero") QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        if (kind == u"folder") QVERIFY(QDir().mkdir(f.path(Library::historyFile)));
        if (kind == u"dangling") QCOMPARE(::symlink("nowhere.json", path.constData()), 0);
        // lstat, unlike stat, describes a link itself, so the recorded inode is that of the entry
        // under the list's name.
        struct stat odd {};
        QCOMPARE(::lstat(path.constData(), &odd), 0);

        LogCapture log;
        QElapsedTimer started;
        started.start();
        // Opening must not read it, wait on a FIFO or follow a link to a device.
        auto library = f.open();
        // It hung for good or aborted before; the program's own start-up is timed in tst_startupfiles.
        QVERIFY2(started.elapsed() < 5000, qPrintable(QString::number(started.elapsed())));
        QVERIFY(library->history().isEmpty());
        const QString kept = u"unreadable-1770000000-history.json"_s;
        // Only lines with the prefix are compared, so other warnings logged meanwhile do not break
        // the test.
        QCOMPARE(log.linesStartingWith(u"Tovrin: "_s),
                 QStringList{u"Tovrin: couldn't read history.json (%1); kept it as %2"_s.arg(reason, kept)});
        struct stat moved {};
        QCOMPARE(::lstat(QFile::encodeName(f.folder() + u'/' + kept).constData(), &moved), 0);
        QCOMPARE(moved.st_ino, odd.st_ino);  // the odd thing itself, moved as it was
        // A fresh empty list file now stands under the name.
        QCOMPARE(f.read(Library::historyFile), QByteArray("[]\n"));
        QVERIFY(!QFileInfo(f.path(Library::historyFile)).isSymLink());
        struct stat zero {};
        // /dev/zero is still a character device: setting the link aside moved the link, not its
        // target.
        QCOMPARE(::stat("/dev/zero", &zero), 0);
        QVERIFY(S_ISCHR(zero.st_mode));
    }

    // Another program shortening or growing the file while it is read gives
    // a read of the size it had or an error (which sets the file aside), never
    // a crash.
    void fileChangingUnderTheReader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"history.json"_s);
        // 8 MiB of filler (8 << 20 bytes).
        const QByteArray full(8 << 20, 'x');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(full);
        }
        std::atomic<bool> stop = false;
        std::thread changer([&] {
            const QByteArray name = QFile::encodeName(path);
            // Flips the file between empty and full size as fast as it can until stop is set,
            // while the main thread reads.
            for (int i = 0; !stop; ++i) ::truncate(name.constData(), i % 2 ? 0 : full.size());
        });
        // With the old memory map the reader died of a bus error here.
        qsizetype wrongSize = -1;
        for (int i = 0; i < 300; ++i) {
            const FileContents::Result result = FileContents::read(path);
            // A successful read must hold exactly as many bytes as the identity it reports. Any
            // other status is allowed, since an error here only leads to the file being set aside.
            if (result.status == FileContents::Result::Status::read && result.bytes.size() != result.identity.size)
                wrongSize = result.bytes.size();
        }
        // stop is atomic so the changer thread sees it, and joining ends all truncation before the
        // check.
        stop = true;
        changer.join();
        // -1 means no read came back with a mismatched size.
        QCOMPARE(wrongSize, qsizetype(-1));
    }

    // The headless run beside a running instance writes nothing at start-up,
    // and never saves over a file the instance wrote after it was read.
    void guestNeverWritesOverTheRunningInstance()
    {
        Fixture f;
        // Valid, but not in the layout a save writes: an owner would rewrite it.
        const QByteArray compact = R"json([{"id":"C0FFEE00-1234-4ABC-8DEF-0123456789AB","date":"2026-03-29T10:00:00Z",
            "text":"t","rawText":"r","duration":1,"modeName":"Clean","modelName":"M","source":"file"}])json";
        f.write(Library::historyFile, compact);
        // The second argument makes this library a guest.
        auto guest = f.open(false, true);
        QCOMPARE(guest->history().size(), 1);
        // No other files appeared at start-up, and history.json was not rewritten although its
        // layout differs from a save's.
        QCOMPARE(f.files(), QStringList{u"history.json"_s});
        QCOMPARE(f.read(Library::historyFile), compact);
        // A guest does not seed rules, so the flag stays unwritten.
        QVERIFY(!f.settings.contains(u"seededClaudeRule"_s));
        // A list it changes whose file nobody touched meanwhile is saved.
        guest->setSnippets({Snippet{QUuid::createUuid(), u"sig"_s, u"Best"_s}});
        guest->waitForSaves();
        // No other writer had touched the snippets file, so the guest's save goes through.
        QCOMPARE(f.decoded<Snippet>(Library::snippetsFile), guest->snippets());

        QByteArray instanceFile;
        {
            // An owning library in the same folder writes history.json after the guest read it; it
            // is destroyed at the end of the block.
            auto instance = f.open();
            instance->add(entry(f.now, u"said to the running instance"_s), HistoryRetention::forever);
            // The instance's saved bytes, which the guest must not overwrite.
            instanceFile = f.read(Library::historyFile);
        }
        QSignalSpy failed(guest.get(), &Library::saveFailed);
        LogCapture log;
        guest->add(entry(f.now, u"from the headless run"_s), HistoryRetention::forever);
        guest->waitForSaves();
        // The guest's save is refused because the file changed after the guest read it, so the
        // instance's entry stays on disk.
        QCOMPARE(f.read(Library::historyFile), instanceFile);
        // The refusal shows up as one failed save and one log line.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(log.linesStartingWith(u"Tovrin: couldn't save history.json"_s).size(), 1);
    }

    // Read in the background: what is added and pruned meanwhile applies to
    // the whole history once it is in, and nothing of either is lost.
    void changesWhileTheHistoryLoadsAreKept()
    {
        Fixture f;
        const TranscriptEntry recent = entry(f.now.addDays(-1), u"recent"_s);
        const TranscriptEntry old = entry(f.now.addDays(-10), u"old"_s);
        f.write(Library::historyFile, *RecordCoding::encode(QList<TranscriptEntry>{recent, old}));
        // The last Setup field reads the history in the background, so the constructor returns
        // before the file's entries are in.
        auto library = std::make_unique<Library>(
            Library::Setup{false, f.folder(), &f.settings, [&f] { return f.now; }, false, true});
        QVERIFY(!library->isHistoryLoaded());
        QSignalSpy loaded(library.get(), &Library::historyLoaded);
        const TranscriptEntry said = entry(f.now, u"said while loading"_s);
        library->add(said, HistoryRetention::forever);
        // Pruning to a week before the load is done; for now only the new, recent entry is
        // visible.
        library->prune(HistoryRetention::week);
        QCOMPARE(library->history(), QList<TranscriptEntry>{said});

        QTRY_COMPARE(loaded.size(), 1);
        // Once loaded, the ten-day-old entry falls to the pending prune, the one-day-old entry
        // stays, and what was said during loading stays in front.
        const QList<TranscriptEntry> expected{said, recent};
        QCOMPARE(library->history(), expected);
        library->waitForSaves();
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), expected);
        // Statistics count the merged history: two sessions.
        QCOMPARE(library->stats().sessions, 2);
    }

    // The reading may wait for the window's first paint. Until then the history is empty and
    // what is said goes in front; should the library close before the reading even started,
    // the file's entries are still read and kept behind what was said.
    void aHeldHistoryLoadStartsWhenAsked_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("started by the window") << false;
        QTest::newRow("closed before it started") << true;
    }
    void aHeldHistoryLoadStartsWhenAsked()
    {
        QFETCH(bool, closedFirst);
        Fixture f;
        const TranscriptEntry earlier = entry(f.now.addDays(-1), u"on file"_s);
        f.write(Library::historyFile, *RecordCoding::encode(QList<TranscriptEntry>{earlier}));
        Library::Setup setup{false, f.folder(), &f.settings, [&f] { return f.now; }, false, true};
        // Loads the history only once running, and holdHistoryLoad below holds it back until
        // startHistoryLoad.
        setup.loadHistoryOnceRunning = true;
        auto library = std::make_unique<Library>(setup);
        library->holdHistoryLoad();
        QSignalSpy loaded(library.get(), &Library::historyLoaded);
        // A tenth of a second shows that a held load does not start on its own.
        QTest::qWait(100);
        QCOMPARE(loaded.size(), 0);
        const TranscriptEntry said = entry(f.now, u"said before the reading"_s);
        library->add(said, HistoryRetention::forever);
        // What was said during the hold goes in front of the entries read from the file.
        const QList<TranscriptEntry> expected{said, earlier};
        if (closedFirst) {
            // Destroying the library before the load starts must still read the file and save the
            // merged list, as checked after the branch.
            library.reset();
        } else {
            library->startHistoryLoad();
            QTRY_COMPARE(loaded.size(), 1);
            QCOMPARE(library->history(), expected);
            QCOMPARE(library->stats().sessions, 2);
            library->waitForSaves();
        }
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), expected);
    }

    // A file in the layout a save writes is not written again at start-up.
    void unchangedFilesAreNotRewritten()
    {
        Fixture f;
        { auto first = f.open(); first->add(entry(f.now, u"one"_s), HistoryRetention::forever); }
        const QStringList names = allFiles;
        QMap<QString, FileContents::Identity> before;
        // A rewrite by the second open would show as a changed identity for that file.
        for (const QString& name : names) before[name] = FileContents::identityOf(f.path(name.toLatin1().constData()));
        auto second = f.open();
        // Waits for any save the second open might have started, so a rewrite could not be missed.
        f.settle();
        for (const QString& name : names)
            QVERIFY2(FileContents::identityOf(f.path(name.toLatin1().constData())) == before[name], qPrintable(name));
    }

    void unencodableHistoryKeepsThePreviousFile()
    {
        Fixture f;
        auto library = f.open();
        library->setHistory({entry(f.now, u"good"_s)});
        const QByteArray before = f.read(Library::historyFile);
        // JSON has no representation for NaN, so this list cannot be encoded.
        library->setHistory({entry(f.now, u"bad"_s, TranscriptEntry::Source::dictation,
                                   std::numeric_limits<double>::quiet_NaN())});
        // The failed encode leaves the earlier file in place, not an empty or partial one.
        QCOMPARE(f.read(Library::historyFile), before);
    }

    // Saving re-encodes only what changed; the file must still be exactly the
    // list as it now stands after every kind of change.
    void historyFileFollowsEveryChange()
    {
        Fixture f;
        auto library = f.open();
        // Compares the file with a full encode of the current list, so any slip in re-encoding
        // only what changed shows as a byte difference.
        auto fileMatches = [&] { return f.read(Library::historyFile) == RecordCoding::encode(library->history()); };
        QList<TranscriptEntry> history;
        // Six entries one second apart, newest first.
        for (int i = 0; i < 6; ++i) history.append(entry(f.now.addSecs(-i), u"entry %1"_s.arg(i)));
        library->setHistory(history);
        QVERIFY(fileMatches());

        // add puts the new entry in front, making seven entries.
        library->add(entry(f.now, u"new first"_s), HistoryRetention::forever);
        QVERIFY(fileMatches());

        history = library->history();
        // Changed fields under unchanged ids must reach the file, so a save cannot reuse a
        // record's bytes by id alone.
        history[3].text = u"changed text, same id"_s;
        history[4].appName = u"Firefox"_s;
        library->setHistory(history);
        QVERIFY(fileMatches());
        QVERIFY(f.read(Library::historyFile).contains("changed text, same id"));

        history.removeAt(2);                                   // removed in the middle
        history.move(0, 4);                                    // moved
        history.insert(1, history[3]);                         // the same record twice
        history.append(entry(f.now, u"new last"_s));           // new at the end
        // Two different records now share an id.
        history.last().id = history.first().id;                // a new record with a known id
        library->setHistory(history);
        QVERIFY(fileMatches());
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), history);

        // An entry that cannot be written leaves the file as it was, and the
        // next good list is written whole again.
        QList<TranscriptEntry> bad = history;
        bad[2].duration = std::numeric_limits<double>::quiet_NaN();
        // bad differs from the saved list only at index 2, which cannot be encoded.
        library->setHistory(bad);
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), history);
        // After the refused save, a valid list is written in full, not as a change from the
        // rejected one.
        history.removeFirst();
        library->setHistory(history);
        QVERIFY(fileMatches());

        library->setHistory({});
        QCOMPARE(f.read(Library::historyFile), QByteArray("[]\n"));
    }

    void settersSaveAndDropTheCacheBeforeNotifying()
    {
        Fixture f;
        auto library = f.open();
        // Read before anything is added, so a stale value left in the statistics would show up in
        // the slot.
        QCOMPARE(library->stats().sessions, 0);
        int seenSessions = -1;
        QByteArray seenFile;
        // The receiver lives on the library's own thread, so the slot runs directly inside add,
        // before add returns.
        connect(library.get(), &Library::historyChanged, library.get(), [&] {
            seenSessions = library->stats().sessions;
            seenFile = f.read(Library::historyFile);
        });
        library->add(entry(f.now, u"one two"_s), HistoryRetention::forever);
        // Inside the slot the new session was already counted and the file already saved, so both
        // happen before historyChanged is emitted.
        QCOMPARE(seenSessions, 1);
        QCOMPARE(seenFile, f.read(Library::historyFile));
        QVERIFY(seenFile.contains("one two"));
    }

    // ---- Adding and retention ----

    void retentionBoundaries_data()
    {
        QTest::addColumn<HistoryRetention>("retention");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        // Thirty days of 86400 seconds; an entry exactly at the boundary is kept.
        QTest::newRow("month, exactly 30 days") << HistoryRetention::month << qint64(2592000) << true;
        QTest::newRow("month, a second more") << HistoryRetention::month << qint64(2592001) << false;
        QTest::newRow("week, exactly 7 days") << HistoryRetention::week << qint64(604800) << true;
        QTest::newRow("week, a second more") << HistoryRetention::week << qint64(604801) << false;
        // An entry an hour in the future is kept.
        QTest::newRow("week, from the future") << HistoryRetention::week << qint64(-3600) << true;
        QTest::newRow("forever, ten years") << HistoryRetention::forever << qint64(315360000) << true;
        // pruned itself keeps everything for never; with add, never means storing no new entry.
        QTest::newRow("never, ten years") << HistoryRetention::never << qint64(315360000) << true;
    }
    void retentionBoundaries()
    {
        QFETCH(HistoryRetention, retention);
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);
        // The old entry sits between two recent ones, so the front and back checks also show the
        // order is kept.
        const QList<TranscriptEntry> entries{entry(now, u"new"_s), entry(now.addSecs(-ageSeconds), u"old"_s),
                                             entry(now.addSecs(-60), u"recent"_s)};
        const QList<TranscriptEntry> result = pruned(retention, entries, now);
        QCOMPARE(result.size(), kept ? 3 : 2);
        QCOMPARE(result.front().text, u"new"_s);
        QCOMPARE(result.back().text, u"recent"_s);  // order kept

        Fixture f;
        auto library = f.open();
        library->setHistory(entries.mid(1));
        // add prunes with the retention it is given; never is swapped for forever because add with
        // never stores nothing.
        library->add(entries.front(), retention == HistoryRetention::never ? HistoryRetention::forever : retention);
        QCOMPARE(library->history().size(), kept ? 3 : 2);
        // The file holds the pruned list as well.
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile).size(), kept ? 3 : 2);
    }

    void addWithNeverStoresNothing()
    {
        Fixture f;
        auto library = f.open();
        // Three years old, so any time-based retention would drop it.
        library->setHistory({entry(f.now.addYears(-3), u"old"_s)});
        f.settle();  // saved on the writer thread: removed only once it is there
        // With the file gone, any later save would show as a new file.
        QVERIFY(QFile::remove(f.path(Library::historyFile)));
        QSignalSpy changed(library.get(), &Library::historyChanged);
        library->add(entry(f.now, u"new"_s), HistoryRetention::never);
        library->prune(HistoryRetention::never);
        // Pruning with never or with forever removes nothing, so the old entry stays.
        library->prune(HistoryRetention::forever);
        QCOMPARE(library->history().size(), 1);
        // No signal at all, since nothing changed.
        QCOMPARE(changed.count(), 0);
        f.settle();
        QVERIFY(!QFileInfo::exists(f.path(Library::historyFile)));
    }

    void pruneWritesOnlyWhenEntriesGo()
    {
        Fixture f;
        auto library = f.open();
        library->setHistory({entry(f.now, u"today"_s), entry(f.now.addDays(-10), u"ten days ago"_s)});
        f.settle();
        QVERIFY(QFile::remove(f.path(Library::historyFile)));
        QSignalSpy changed(library.get(), &Library::historyChanged);

        library->prune(HistoryRetention::month);  // removes nothing
        QCOMPARE(changed.count(), 0);
        f.settle();
        // No save either: the file removed above is still gone.
        QVERIFY(!QFileInfo::exists(f.path(Library::historyFile)));

        // The ten-day-old entry is older than a week, so this prune removes it, signals once and
        // saves.
        library->prune(HistoryRetention::week);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(library->history().size(), 1);
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile).size(), 1);
    }

    void addStoresANonFiniteDurationAsZero()
    {
        Fixture f;
        auto library = f.open();
        library->add(entry(f.now, u"first"_s), HistoryRetention::forever);
        // An infinite duration, which JSON cannot hold.
        library->add(entry(f.now, u"second"_s, TranscriptEntry::Source::dictation,
                           std::numeric_limits<double>::infinity()),
                     HistoryRetention::forever);
        QCOMPARE(library->history().front().text, u"second"_s);
        // add stores it as zero, so the whole history still saves, as the file comparison shows.
        QCOMPARE(library->history().front().duration, 0.0);
        QCOMPARE(f.decoded<TranscriptEntry>(Library::historyFile), library->history());
    }

    // ---- Look-ups ----

    void modeLookup_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        // A custom mode reusing a built-in id loses to the built-in mode.
        QTest::newRow("built-in wins over the user's") << u"polished"_s << u"Polished"_s;
        QTest::newRow("the user's") << u"mine"_s << u"My mode"_s;
        // Unknown, case-different and empty ids all fall back to the mode named Clean.
        QTest::newRow("unknown") << u"gone"_s << u"Clean"_s;
        QTest::newRow("case differs") << u"Polished"_s << u"Clean"_s;
        QTest::newRow("empty") << QString() << u"Clean"_s;
    }
    void modeLookup()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        Fixture f;
        // In memory, since look-ups need no files.
        auto library = f.open(true);
        library->setCustomModes({Mode{u"polished"_s, u"Fake"_s, {}, {}, {}, true, false},
                                 Mode{u"mine"_s, u"My mode"_s, {}, {}, {}, true, false}});
        QCOMPARE(library->mode(id).name, name);
    }

    void appRuleLookup_data()
    {
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<std::optional<QString>>("modeID");
        QTest::addColumn<bool>("autoSubmit");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>() << false;
        // Two rules share the bundle; the first one listed wins, with its mode and its
        // auto-submit.
        QTest::newRow("first of two rules") << std::optional(u"code"_s) << std::optional(u"notes"_s) << true;
        // Bundles match case-sensitively.
        QTest::newRow("case differs") << std::optional(u"Code"_s) << std::optional<QString>() << false;
        QTest::newRow("no rule") << std::optional(u"gimp"_s) << std::optional<QString>() << false;
        // The rule's mode ID comes back even though no mode has that id.
        QTest::newRow("unknown mode is returned as is")
            << std::optional(u"kate"_s) << std::optional(u"deleted-mode"_s) << false;
    }
    void appRuleLookup()
    {
        QFETCH(std::optional<QString>, bundle);
        QFETCH(std::optional<QString>, modeID);
        QFETCH(bool, autoSubmit);
        Fixture f;
        auto library = f.open(true);
        library->setAppRules({rule("code", "notes", true), rule("code", "email", false),
                              rule("kate", "deleted-mode", false)});
        // An absent bundle gives no mode ID and no auto-submit.
        QCOMPARE(library->modeID(bundle), modeID);
        QCOMPARE(library->autoSubmit(bundle), autoSubmit);
    }

    // ---- Statistics ----

    void streak_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<int>>("dictationDays");  // offsets from today
        QTest::addColumn<QList<int>>("fileDays");
        QTest::addColumn<int>("streak");
        struct Case {
            const char* name;
            QList<int> dictations;
            QList<int> files;
            int streak;
        };
        // A streak counts consecutive days with a dictation and must reach today or yesterday.
        // Yesterday and the day before give 2, a one-day gap after today gives 1, and no dictation
        // on either day gives 0. File transcriptions never count, not even to extend a ten-day
        // run.
        const QList<Case> cases{
            {"today and yesterday", {0, -1}, {}, 2},
            {"yesterday and the day before", {-1, -2}, {}, 2},
            {"today and two days ago", {0, -2}, {}, 1},
            {"neither today nor yesterday", {-2, -3}, {}, 0},
            {"nothing", {}, {}, 0},
            {"file transcriptions only", {}, {0, -1}, 0},
            {"ten days in a row", {0, -1, -2, -3, -4, -5, -6, -7, -8, -9}, {-10}, 10},
        };
        // Days after and on the daylight-saving changes in Berlin (29 March, 25 October 2026).
        const QList<QDate> days{QDate(2026, 6, 15), QDate(2026, 3, 29), QDate(2026, 3, 30), QDate(2026, 3, 31),
                                QDate(2026, 10, 25), QDate(2026, 10, 26), QDate(2026, 10, 27)};
        // Every case runs in UTC and in a zone with daylight saving, on a summer day and on and
        // just after each clock change, when a day lasts 23 or 25 hours.
        for (const char* zone : {"UTC", "Europe/Berlin"}) {
            for (const QDate& today : days) {
                for (const Case& c : cases) {
                    QTest::addRow("%s, %s, %s", zone, qPrintable(today.toString(Qt::ISODate)), c.name)
                        << QByteArray(zone) << today << c.dictations << c.files << c.streak;
                }
            }
        }
    }
    void streak()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(QList<int>, dictationDays);
        QFETCH(QList<int>, fileDays);
        QFETCH(int, streak);
        // The scope spans the whole case, so the Fixture and the library below run in this zone.
        TimeZoneScope timeZone(zone);
        // Confirms the zone took effect: a July noon is at UTC+0 in UTC and two hours ahead in the
        // other zone.
        QCOMPARE(local(QDate(2026, 7, 1), 12, 0).offsetFromUtc(), zone == "UTC" ? 0 : 7200);
        Fixture f;
        f.now = local(today, 12, 0);
        auto library = f.open(true);
        // Entries just after the start and just before the end of each day.
        QList<TranscriptEntry> history;
        for (int offset : dictationDays) {
            // Five minutes from each end of the day: a day boundary misplaced by the offset change
            // would move one of them to a neighbouring day.
            history.append(entry(local(today.addDays(offset), 23, 55), u"late"_s));
            history.append(entry(local(today.addDays(offset), 0, 5), u"early"_s));
        }
        for (int offset : fileDays) {
            history.append(entry(local(today.addDays(offset), 12, 0), u"from a file"_s,
                                 TranscriptEntry::Source::file));
        }
        // Newest first, as stored, and also oldest first.
        for (int order = 0; order < 2; ++order) {
            // The second pass reverses the list, so the streak cannot depend on newest-first
            // storage.
            if (order == 1) std::reverse(history.begin(), history.end());
            library->setHistory(history);
            const Library::Stats stats = library->stats();
            QCOMPARE(stats.streak, streak);
            // Each dictation day holds two entries, and file entries are not sessions.
            QCOMPARE(stats.sessions, 2 * int(dictationDays.size()));
            // On a dictation day, today holds two one-word entries.
            QCOMPARE(stats.wordsToday, dictationDays.contains(0) ? 2 : 0);
        }
    }

    void statsCountDictationsAndCommandsButNotFiles()
    {
        Fixture f;
        auto library = f.open(true);
        library->setHistory({
            entry(f.now, u"one two three"_s, TranscriptEntry::Source::dictation, 2.5),
            entry(f.now.addDays(-1), u"four five"_s, TranscriptEntry::Source::command, 1.5),
            entry(f.now, u"six seven eight nine"_s, TranscriptEntry::Source::file, 100),
        });
        // Only the first two entries are counted: five words (3 + 2), a duration of 4.0 (2.5 +
        // 1.5) and a count of two; nothing of the file entry is included.
        QCOMPARE(library->stats(), (Library::Stats{5, 3, 4.0, 2, 2}));
    }

    void dailyWords_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        for (const char* zone : {"UTC", "Europe/Berlin"}) {
            // 14 days across the spring and the autumn change.
            QTest::addRow("%s, spring", zone) << QByteArray(zone) << QDate(2026, 4, 5);
            QTest::addRow("%s, autumn", zone) << QByteArray(zone) << QDate(2026, 10, 31);
        }
    }
    void dailyWords()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        TimeZoneScope timeZone(zone);
        Fixture f;
        f.now = local(today, 9, 30);
        auto library = f.open(true);
        // Day n before today gets n + 1 words (n even only), half of them from a file; one entry
        // before the series starts is left out.
        QList<TranscriptEntry> history;
        // For even n, the day n days back gets a dictation of n/2 + 1 words at 23:59 and a file
        // entry of n/2 words at midnight, n + 1 words in all. For n = 4 that is 3 + 2 = 5.
        for (int n = 0; n <= 14; n += 2) {
            const QDate day = today.addDays(-n);
            history.append(entry(local(day, 23, 59), QStringLiteral("w ").repeated(n / 2 + 1)));
            history.append(entry(local(day, 0, 0), QStringLiteral("w ").repeated(n / 2),
                                 TranscriptEntry::Source::file));
        }
        library->setHistory(history);

        // Fourteen days run from 13 days back up to today, so the pair at n = 14 falls outside and
        // is not counted.
        const QList<DayWords> series = library->dailyWords(14);
        QCOMPARE(series.size(), 14);
        QCOMPARE(series.front().day, today.addDays(-13));
        QCOMPARE(series.back().day, today);
        for (int i = 0; i < 14; ++i) {
            // Index i holds the day 13 - i days back; odd offsets have no entries and count 0.
            const int n = 13 - i;
            QCOMPARE(series[i].day, today.addDays(-n));
            QCOMPARE(series[i].words, n % 2 == 0 ? n + 1 : 0);
        }
        // Zero or negative lengths give an empty series.
        QVERIFY(library->dailyWords(0).isEmpty());
        QVERIFY(library->dailyWords(-3).isEmpty());
        // A one-day series is just the longer series' last day.
        QCOMPARE(library->dailyWords(1), QList<DayWords>{series.back()});
        QCOMPARE(library->dailyWords(14), series);
    }

    void wordCountOfAsciiFollowsUnicodeWhiteSpace()
    {
        // The statistics count words with a fast path for ASCII; it must agree with the Unicode property.
        for (char16_t c = 0; c < 0x80; ++c) {
            // ICU's White_Space property is the reference each ASCII character is checked against.
            const bool whiteSpace = u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
            const QString text = u"a"_s + QChar(c) + u"b"_s;
            // A separator between two letters gives two words; any other character joins them into
            // one.
            QCOMPARE(countWords(text), whiteSpace ? 2 : 1);
        }
        // Non-ASCII separators also split words, and leading or trailing ones add no empty word:
        // three words.
        QCOMPARE(countWords(u"\u00a0a\u0085b\u3000c\u2028"_s), 3);
    }

    void fileTranscriptionsShowOnlyInTheSeries()
    {
        Fixture f;
        auto library = f.open(true);
        library->setHistory({entry(f.now, u"a b c"_s, TranscriptEntry::Source::file, 30),
                             entry(f.now.addDays(-1), u"d"_s, TranscriptEntry::Source::file, 30)});
        // File transcriptions leave every statistic at its default.
        QCOMPARE(library->stats(), Library::Stats{});
        const QList<DayWords> series = library->dailyWords(14);
        // Yet the daily series counts their words: three today and, at index 12, one yesterday.
        QCOMPARE(series.back().words, 3);
        QCOMPARE(series[12].words, 1);
    }

    void cacheRefreshesAfterAddAndAfterMidnight()
    {
        Fixture f;
        const QDate today(2026, 5, 20);
        // One minute before midnight, so moving the clock later crosses into the next day.
        f.now = local(today, 23, 59);
        auto library = f.open(true);
        library->add(entry(f.now, u"one two"_s), HistoryRetention::forever);
        QCOMPARE(library->stats().wordsToday, 2);
        QCOMPARE(library->dailyWords(2).back().words, 2);

        library->add(entry(f.now, u"three"_s), HistoryRetention::forever);
        // The add refreshed the figures: three words today and two sessions.
        QCOMPARE(library->stats().wordsToday, 3);
        QCOMPARE(library->stats().sessions, 2);
        QCOMPARE(library->dailyWords(2).back().words, 3);

        f.now = local(today.addDays(1), 0, 0);  // midnight, with the history unchanged
        // Only the clock moved, yet the new day starts at zero words.
        QCOMPARE(library->stats().wordsToday, 0);
        // Yesterday still carries the streak.
        QCOMPARE(library->stats().streak, 1);
        // The series shifts by a day: yesterday 3, today 0.
        QCOMPARE(library->dailyWords(2), (QList<DayWords>{{today, 3}, {today.addDays(1), 0}}));

        f.now = local(today.addDays(3), 0, 0);
        // Three days on, there is a two-day gap, and the streak is zero.
        QCOMPARE(library->stats().streak, 0);
    }

    void signalsAtLocalMidnight()
    {
        // The clock stands at one second before midnight, then runs in real time.
        const QDateTime start = local(QDate(2026, 5, 20), 23, 59).addSecs(59);
        QElapsedTimer running;
        // An in-memory library with no folder and no settings; only the clock is supplied.
        auto library = std::make_unique<Library>(Library::Setup{
            true, {}, nullptr, [&] { return running.isValid() ? start.addMSecs(running.elapsed()) : start; }});
        library->add(entry(start, u"late night"_s), HistoryRetention::forever);
        // Two words, counted on the first day.
        QCOMPARE(library->stats().wordsToday, 2);
        QSignalSpy dayChanged(library.get(), &Library::dayChanged);
        running.start();
        // Allows up to ten seconds for a signal that should come about a second after the timer
        // starts.
        QVERIFY(dayChanged.wait(10000));
        QCOMPARE(dayChanged.count(), 1);
        // When the signal has fired, the clock is at or past midnight and the statistics belong to
        // the new day.
        QVERIFY(library->now() >= local(QDate(2026, 5, 21), 0, 0));
        QCOMPARE(library->stats().wordsToday, 0);
        QCOMPARE(library->stats().streak, 1);
    }
};

// Runs the cases without a GUI application object; the generated moc file is included below
// because TestLibrary is declared in this source file.
QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
