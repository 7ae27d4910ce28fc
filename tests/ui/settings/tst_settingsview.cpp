// The Settings pane: building it changes nothing; each control stores its
// setting, and the few with an effect act at once (the key monitor, the login
// item, history pruning, the first-run guide).
#include "model/store/SettingsStore.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "platform/KeyboardLayout.h"
#include "model/store/Library.h"
#include "services/system/LoginItem.h"
#include "support/UiRig.h"
#include "ui/kit/SectionTitle.h"
#include "ui/settings/SettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns the first descendant of type T, at any depth, whose accessible name equals name exactly,
// or nullptr. Tests find controls by the name a screen reader hears, so changing a control's
// accessible name breaks every lookup that uses it.
template <typename T>
T* named(const QWidget* root, const QString& name)
{
    for (T* child : root->findChildren<T*>()) {
        if (child->accessibleName() == name) return child;
    }
    return nullptr;
}

// True when any SectionTitle under root has this source text. The tests use it to tell whether a
// whole group, such as Updates, was built at all.
bool hasGroup(const QWidget* root, const QString& title)
{
    for (const SectionTitle* heading : root->findChildren<SectionTitle*>()) {
        if (heading->sourceText() == title) return true;
    }
    return false;
}

// What the user does in the picker's list: pick the entry with this text.
void choose(QComboBox* combo, const QString& text)
{
    // findText matches exactly and case-sensitively, so the text must be the entry as shown; a
    // missing entry fails the test with the text in the message.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex on its own emits only currentIndexChanged; activated is the signal Qt keeps
    // for a user's choice, so both steps together reproduce a real pick.
    combo->setCurrentIndex(index);
    emit combo->activated(index);  // what the popup does after setting the index
}

// One fixed instant is shared by entryAged and the library's clock, so an entry's age in days, and
// what a retention cutoff removes, never depend on when the test runs.
const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// An entry dated this many days before now, with text and raw text alike naming the age, so that
// rows are told apart: entryAged(8) is dated eight days back.
TranscriptEntry entryAged(int days)
{
    TranscriptEntry entry;
    entry.date = now.addDays(-days);
    entry.text = QStringLiteral("dictated %1 days ago").arg(days);
    entry.rawText = entry.text;
    return entry;
}

// A library with its files in a folder of its own, at a fixed time.
struct DiskLibrary {
    // The members are built in declaration order, and folder is declared first, so the temporary
    // folder exists before the settings file and the library take paths from it. The library's
    // clock always returns now.
    explicit DiskLibrary(const QList<int>& agesInDays)
        : settings(SettingsStore::forFile(folder.filePath(QStringLiteral("library.ini"))))
        , library(Library::Setup{false, folder.path(), settings.get(), [] { return now; }})
    {
        QList<TranscriptEntry> history;
        for (int days : agesInDays) history.append(entryAged(days));
        // The entries go in through setHistory, so the history file on disk starts out holding all
        // of them.
        library.setHistory(history);
    }
    // Counts the entries in the library's history file, read as a JSON array. It returns -1 when
    // the file cannot be opened, a value no expected count can match.
    int entriesOnDisk() const
    {
        QFile file(folder.filePath(QString::fromLatin1(Library::historyFile)));
        if (!file.open(QIODevice::ReadOnly)) return -1;
        return QJsonDocument::fromJson(file.readAll()).array().size();
    }
    QTemporaryDir folder;
    std::shared_ptr<SettingsStore> settings;
    Library library;
};
}  // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void buildingChangesNothing();
    void dictationKey_data();
    void dictationKey();
    void retention_data();
    void retention();
    void loginToggleAddsAndRemovesTheAutostartEntry();
    void toggles_data();
    void toggles();
    void pickersFollowChangesMadeElsewhere();
    void permissionRowsFollowTheController();
    void waylandSessionHasNothingToAllow();
    void altGrWarning_data();
    void altGrWarning();
    void updatesGroup_data();
    void updatesGroup();
    void showReplaysTheWelcomeGuide();

private:
    // A temporary folder used as XDG_CONFIG_HOME for the whole run, so autostart entries written
    // by the login toggle land here.
    QTemporaryDir m_config;
};

void SettingsViewTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before any view is built, so that every lookup of the entry path sees this folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Guards the run: if the entry path resolved outside the temporary folder, the login tests
    // would write to a real autostart location.
    QVERIFY(LoginItem::entryPath().startsWith(m_config.path()));
}

// Each test starts with no autostart entry, so the login box starts unchecked unless a test says
// otherwise.
void SettingsViewTest::init() { QFile::remove(LoginItem::entryPath()); }

void SettingsViewTest::buildingChangesNothing()
{
    UiRig rig;
    rig.prefs->setHotkey(HotkeyChoice::fn);
    rig.prefs->setRetention(HistoryRetention::week);
    rig.prefs->setHideDockIcon(true);
    // With a seven-day retention, the entries 8 and 40 days old are past the limit; building the
    // view must still leave all three in place and emit no historyChanged.
    DiskLibrary disk({1, 8, 40});  // older than the retention allows
    QSignalSpy historyWrites(&disk.library, &Library::historyChanged);
    // A snapshot of every stored key, compared after construction to prove that building the view
    // wrote nothing.
    const QStringList keysBefore = rig.prefs->settings().allKeys();

    UiEnvironment env = rig.env();
    env.library = &disk.library;
    SettingsView view(env, true, nullptr);  // shown on, though no entry exists

    // The box follows the constructor's second argument, not the file on disk, and the next line
    // checks that no entry was created to match it.
    QCOMPARE(named<QCheckBox>(&view, QStringLiteral("Open Tovrin at login"))->isChecked(), true);
    QVERIFY(!QFile::exists(LoginItem::entryPath()));
    QCOMPARE(historyWrites.count(), 0);
    QCOMPARE(disk.library.history().size(), 3);
    QCOMPARE(rig.controller.hotkey.key, HotkeyChoice::rightOption);  // not handed over
    QCOMPARE(rig.prefs->settings().allKeys(), keysBefore);
    QCOMPARE(rig.prefs->onboarded(), false);
    // The pickers show the stored preferences (Fn, seven days), while the controller keeps its own
    // key.
    QCOMPARE(named<QComboBox>(&view, QStringLiteral("Hold to dictate"))->currentText(), title(HotkeyChoice::fn));
    QCOMPARE(named<QComboBox>(&view, QStringLiteral("Keep history"))->currentText(), QStringLiteral("7 days"));
}

void SettingsViewTest::dictationKey_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<HotkeyChoice>("key");
    QTest::addColumn<bool>("fnHint");
    QTest::newRow("right super") << "Right Super" << HotkeyChoice::rightCommand << false;
    QTest::newRow("right ctrl") << "Right Ctrl" << HotkeyChoice::rightControl << false;
    QTest::newRow("fn") << "Fn" << HotkeyChoice::fn << true;
}

void SettingsViewTest::dictationKey()
{
    QFETCH(QString, entry);
    QFETCH(HotkeyChoice, key);
    QFETCH(bool, fnHint);
    UiRig rig;
    SettingsView view(rig.env(), false, nullptr);
    auto* picker = named<QComboBox>(&view, QStringLiteral("Hold to dictate"));
    auto* hint = named<QLabel>(&view, QStringLiteral("Fn works only where the keyboard reports it to the system."));
    QVERIFY(picker && hint);
    QVERIFY(hint->isHidden());
    // Taken before the change so the test can show that picking a key does not start the monitor
    // again.
    const int starts = rig.controller.hotkey.starts;

    choose(picker, entry);
    QCOMPARE(rig.prefs->hotkey(), key);
    QCOMPARE(rig.controller.hotkey.key, key);
    QCOMPARE(rig.controller.hotkey.starts, starts);  // the monitor keeps running
    // The Fn hint shows only for the Fn row of the data.
    QCOMPARE(!hint->isHidden(), fnHint);

    // Right Alt is the picker's text for rightOption, the controller's default key, so this choice
    // puts the hint away again.
    choose(picker, QStringLiteral("Right Alt"));  // and back
    QCOMPARE(rig.controller.hotkey.key, HotkeyChoice::rightOption);
    QVERIFY(hint->isHidden());
}

void SettingsViewTest::retention_data()
{
    QTest::addColumn<HistoryRetention>("from");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<int>>("ages");  // of the stored entries, in days
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("writes");
    // Traced with these ages: seven days keeps 1 and 6 (2 kept, one write); thirty days keeps 1,
    // 6, 8 and 29 (4 kept). Don't save, Keep forever and choosing the current value again remove
    // nothing and write nothing. Ages 0 and 3 are all inside seven days, so that choice writes
    // nothing either.
    const QList<int> mixed{1, 6, 8, 29, 31};
    QTest::newRow("forever to 7 days") << HistoryRetention::forever << "7 days" << mixed << 2 << 1;
    QTest::newRow("forever to 30 days") << HistoryRetention::forever << "30 days" << mixed << 4 << 1;
    QTest::newRow("forever to don't save") << HistoryRetention::forever << "Don't save" << mixed << 5 << 0;
    QTest::newRow("7 days to keep forever") << HistoryRetention::week << "Keep forever" << mixed << 5 << 0;
    QTest::newRow("the same again") << HistoryRetention::week << "7 days" << mixed << 5 << 0;
    QTest::newRow("nothing old enough") << HistoryRetention::forever << "7 days" << QList<int>{0, 3} << 2 << 0;
}

void SettingsViewTest::retention()
{
    QFETCH(HistoryRetention, from);
    QFETCH(QString, entry);
    QFETCH(QList<int>, ages);
    QFETCH(int, kept);
    QFETCH(int, writes);
    UiRig rig;
    rig.prefs->setRetention(from);
    DiskLibrary disk(ages);
    QSignalSpy historyWrites(&disk.library, &Library::historyChanged);
    UiEnvironment env = rig.env();
    env.library = &disk.library;
    SettingsView view(env, false, nullptr);

    choose(named<QComboBox>(&view, QStringLiteral("Keep history")), entry);
    // Each picker entry carries the preference's raw value as its item data; the stored retention
    // must equal the data of the entry now shown.
    QCOMPARE(rawValue(rig.prefs->retention()), named<QComboBox>(&view, QStringLiteral("Keep history"))->currentData());
    QCOMPARE(disk.library.history().size(), kept);
    QCOMPARE(historyWrites.count(), writes);
    // Polled because the file may be written after the choice returns. Where nothing was pruned,
    // the file written by setHistory already holds every entry.
    QTRY_COMPARE(disk.entriesOnDisk(), kept);
}

void SettingsViewTest::loginToggleAddsAndRemovesTheAutostartEntry()
{
    UiRig rig;
    SettingsView view(rig.env(), false, nullptr);
    auto* login = named<QCheckBox>(&view, QStringLiteral("Open Tovrin at login"));
    QVERIFY(login && !login->isChecked());

    // A click both creates the entry file and makes LoginItem report itself enabled; a second
    // click deletes the file and unchecks the box.
    login->click();
    QVERIFY(QFile::exists(LoginItem::entryPath()));
    QVERIFY(LoginItem::isEnabled());

    login->click();
    QVERIFY(!QFile::exists(LoginItem::entryPath()));
    QVERIFY(!login->isChecked());
}

void SettingsViewTest::toggles_data()
{
    QTest::addColumn<QString>("text");
    // The name of a Qt property on Preferences. Each row ties a box's visible text to the property
    // it stores, so renaming that property breaks the row here.
    QTest::addColumn<QByteArray>("setting");
    QTest::newRow("spoken commands") << QStringLiteral("Understand “new line”, “new paragraph”, “bullet point”")
                                     << QByteArray("spokenCommands");
    QTest::newRow("trailing space") << QStringLiteral("Add a space after each dictation") << QByteArray("trailingSpace");
    QTest::newRow("restore clipboard") << QStringLiteral("Put my clipboard back after pasting")
                                       << QByteArray("restoreClipboard");
    QTest::newRow("overlay") << QStringLiteral("Show the floating pill while dictating") << QByteArray("showOverlay");
    QTest::newRow("sounds") << QStringLiteral("Play start and stop sounds") << QByteArray("sounds");
    QTest::newRow("taskbar") << QStringLiteral("Hide from the taskbar (tray only)") << QByteArray("hideDockIcon");
}

void SettingsViewTest::toggles()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, setting);
    UiRig rig;
    SettingsView view(rig.env(), false, nullptr);
    auto* box = named<QCheckBox>(&view, text);
    QVERIFY(box);
    // Whatever each preference's default is, the box must start out showing it.
    const bool initial = rig.prefs->property(setting).toBool();
    QCOMPARE(box->isChecked(), initial);

    // click and toggle both reach the preference, and a change made through the property reaches
    // the box, so the binding is checked in both directions.
    box->click();
    QCOMPARE(rig.prefs->property(setting).toBool(), !initial);
    box->toggle();  // what an assistive tool's toggle action does
    QCOMPARE(rig.prefs->property(setting).toBool(), initial);
    rig.prefs->setProperty(setting, !initial);  // changed elsewhere
    QCOMPARE(box->isChecked(), !initial);
}

void SettingsViewTest::pickersFollowChangesMadeElsewhere()
{
    UiRig rig;
    SettingsView view(rig.env(), false, nullptr);
    auto* hint = named<QLabel>(&view, QStringLiteral("Fn works only where the keyboard reports it to the system."));

    // The preference is changed from outside the pane; the picker, the Fn hint and the language
    // picker must all follow without being touched.
    rig.prefs->setHotkey(HotkeyChoice::fn);  // the first-run guide's picker
    rig.prefs->setLanguage(QStringLiteral("de"));
    QCOMPARE(named<QComboBox>(&view, QStringLiteral("Hold to dictate"))->currentText(), QStringLiteral("Fn"));
    QVERIFY(!hint->isHidden());
    // The stored code "de" is shown by its name, German.
    QCOMPARE(named<QComboBox>(&view, QStringLiteral("Spoken language"))->currentText(), QStringLiteral("German"));

    choose(named<QComboBox>(&view, QStringLiteral("Spoken language")), QStringLiteral("Auto-detect"));
    // Picking Auto-detect stores the code "auto".
    QCOMPARE(rig.prefs->language(), QStringLiteral("auto"));
}

void SettingsViewTest::permissionRowsFollowTheController()
{
    UiRig rig;
    // Keyboard access is denied while the microphone keeps its allowed state; the view is built
    // after the refresh so it starts from that state.
    rig.controller.permissions.access = false;
    rig.state->refreshPermissions();
    SettingsView view(rig.env(), false, nullptr);
    auto* microphone = named<QWidget>(&view, QStringLiteral("Microphone"));
    auto* keyboard = named<QWidget>(&view, QStringLiteral("Keyboard access"));
    QVERIFY(microphone && keyboard);
    // Every permission row holds one push button, the allow button, and an "Allowed" label; in
    // each row exactly one of the two is visible.
    auto allowButton = [](QWidget* row) { return row->findChild<QPushButton*>(); };
    auto allowedText = [](QWidget* row) { return named<QLabel>(row, QStringLiteral("Allowed")); };

    QVERIFY(allowButton(microphone)->isHidden());
    QVERIFY(!allowedText(microphone)->isHidden());
    QVERIFY(!allowButton(keyboard)->isHidden());
    QVERIFY(allowedText(keyboard)->isHidden());

    // The view has to update from refreshPermissions alone, without being built again.
    rig.controller.permissions.access = true;  // granted while the pane is open
    rig.state->refreshPermissions();
    QVERIFY(allowButton(keyboard)->isHidden());
    QVERIFY(!allowedText(keyboard)->isHidden());

    rig.controller.permissions.microphone = false;
    rig.state->refreshPermissions();
    // Clicking Allow on the microphone row must reach the controller as exactly one request.
    allowButton(microphone)->click();
    QCOMPARE(rig.controller.permissions.requests, 1);
}

void SettingsViewTest::waylandSessionHasNothingToAllow()
{
    UiRig rig;
    rig.controller.permissions.access = false;
    // With a Wayland session, keyboard access is off and the row offers no Allow button, since
    // there is nothing the user could grant.
    rig.controller.permissions.wayland = true;
    rig.state->refreshPermissions();
    SettingsView view(rig.env(), false, nullptr);
    auto* keyboard = named<QWidget>(&view, QStringLiteral("Keyboard access"));
    QVERIFY(keyboard);
    QVERIFY(keyboard->findChild<QPushButton*>()->isHidden());
    bool told = false;
    // Some label in the view must name both the X11 session that would help and the record button
    // that still works; both sentences may be split across labels, so all are searched.
    for (const QLabel* label : view.findChildren<QLabel*>())
        told = told || (label->text().contains(QStringLiteral("need an X11 session (for example “GNOME on Xorg”"))
                        && label->text().contains(QStringLiteral("record button still works")));
    QVERIFY(told);
}

// Where the layout makes Right Alt the AltGr key, choosing Right Alt comes
// with a line saying that AltGr characters briefly start a recording.
void SettingsViewTest::altGrWarning_data()
{
    // The warning appears only when Right Alt is picked on a layout that makes it AltGr.
    QTest::addColumn<bool>("altGrLayout");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("warned");
    QTest::newRow("AltGr layout, Right Alt") << true << "Right Alt" << true;
    QTest::newRow("AltGr layout, Right Ctrl") << true << "Right Ctrl" << false;
    QTest::newRow("US layout, Right Alt") << false << "Right Alt" << false;
}

void SettingsViewTest::altGrWarning()
{
    QFETCH(bool, altGrLayout);
    QFETCH(QString, entry);
    QFETCH(bool, warned);
    // Overrides the layout check for this test; the nullopt at the end returns to the real check
    // for the tests that follow.
    KeyboardLayout::setRightAltIsAltGrForTesting(altGrLayout);
    UiRig rig;
    // Starting from Fn makes every entry of the data a real change of key.
    rig.prefs->setHotkey(HotkeyChoice::fn);
    SettingsView view(rig.env(), false, nullptr);
    // Shown so that isVisible can be true; a label in a window that was never shown never reports
    // itself visible.
    view.show();
    const QString warning = QStringLiteral(
        "Right Alt is AltGr on this keyboard layout, so typing AltGr characters will briefly start a recording.");
    choose(named<QComboBox>(&view, QStringLiteral("Hold to dictate")), entry);
    // The warning label may not exist at all, so a null label counts as not warned.
    auto* label = named<QLabel>(&view, warning);
    QCOMPARE(label && label->isVisible(), warned);
    choose(named<QComboBox>(&view, QStringLiteral("Hold to dictate")), QStringLiteral("Fn"));
    label = named<QLabel>(&view, warning);
    QVERIFY(!label || !label->isVisible());
    KeyboardLayout::setRightAltIsAltGrForTesting(std::nullopt);
}

void SettingsViewTest::updatesGroup_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("shown");
    // The Updates group is built only when there is a feed and the run is not a demo.
    QTest::newRow("with a feed") << "https://127.0.0.1:9/feed.json" << false << true;
    QTest::newRow("without a feed") << "" << false << false;
    QTest::newRow("demo") << "https://127.0.0.1:9/feed.json" << true << false;
}

void SettingsViewTest::updatesGroup()
{
    QFETCH(QString, feed);
    QFETCH(bool, demo);
    QFETCH(bool, shown);
    UiRig rig;
    Launch launch;
    launch.demo = demo;
    Updater::Config config;
    config.feed = QUrl(feed);
    config.currentVersion = QStringLiteral("1.0.0");
    Updater updater(launch, rig.prefs->settings(), config);
    UiEnvironment env = rig.env();
    env.updater = &updater;
    SettingsView view(env, false, nullptr);

    // Permissions is always present, which shows that hasGroup finds groups and that a missing
    // Updates group is a real absence.
    QCOMPARE(hasGroup(&view, QStringLiteral("Updates")), shown);
    QVERIFY(hasGroup(&view, QStringLiteral("Permissions")));
    if (!shown) return;
    auto* automatic = named<QCheckBox>(&view, QStringLiteral("Check for updates automatically"));
    // The box starts out matching the updater, and a click changes the updater's setting to match
    // the box.
    QCOMPARE(automatic->isChecked(), updater.installsAutomatically());
    automatic->click();
    QCOMPARE(updater.installsAutomatically(), automatic->isChecked());
    QVERIFY(named<QPushButton>(&view, QStringLiteral("Check for Updates…")));
}

void SettingsViewTest::showReplaysTheWelcomeGuide()
{
    UiRig rig;
    // Onboarding is marked done first, so that the Show button has a change to make.
    rig.prefs->setOnboarded(true);
    SettingsView view(rig.env(), false, nullptr);
    QSignalSpy changed(rig.prefs.get(), &Preferences::onboardedChanged);
    named<QPushButton>(&view, QStringLiteral("Show"))->click();
    QCOMPARE(rig.prefs->onboarded(), false);
    // One click clears onboarding and emits onboardedChanged exactly once, which is the signal the
    // first-run sheet follows.
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
