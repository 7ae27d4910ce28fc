#pragma once

#include "ui/kit/Page.h"
#include "ui/shell/UiEnvironment.h"

class Label;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

// The Settings pane: every setting not edited on the personalisation pages.
// Each control stores its value the moment the user changes it; a few also act
// at once: a new dictation key goes to the key monitor, the login item is
// added or removed, a new history retention prunes the history, and "Show"
// brings back the first-run guide. Whether the main window is listed in the
// taskbar follows the stored setting in the shell. Building the pane changes
// nothing.
class SettingsView : public Page {
    Q_OBJECT
public:
    // `launchAtLogin`: whether Tovrin starts at login as the pane is built; the
    // toggle then keeps the user's last choice while the pane lives.
    SettingsView(const UiEnvironment& env, bool launchAtLogin, QWidget* parent = nullptr);

private:
    void addDictationKeyGroup();
    void addLanguageGroup();
    void addTypingGroup();
    void addFeedbackGroup();
    void addAppGroup(bool launchAtLogin);
    void addUpdatesGroup();
    void addPermissionsGroup();
    void addDataGroup();

    // A titled card; its content goes into the returned column (spacing 10).
    QVBoxLayout* group(const QString& title);
    // An explanation under a control (caption, secondary tone).
    Label* hint(const QString& text);
    // A check box bound to a boolean setting: stored when toggled (by a click
    // or an assistive tool's toggle action), following the setting when it
    // changes elsewhere.
    QCheckBox* toggle(const QString& text, bool (Preferences::*read)() const, void (Preferences::*write)(bool),
                      void (Preferences::*changed)());
    // A labelled picker in a row: the label at the left, the picker at the right.
    QComboBox* picker(const QString& label, QVBoxLayout* column);
    // A text in the secondary tone, a flexible space and a button.
    QPushButton* actionRow(const QString& text, const QString& button, QVBoxLayout* column);

    void chooseRetention(int index);
    void syncHotkey();
    void syncLanguage();
    void syncRetention();

    UiEnvironment m_env;
    QComboBox* m_hotkey = nullptr;
    Label* m_fnHint = nullptr;
    Label* m_altGrHint = nullptr;  // Right Alt chosen where it is AltGr
    QComboBox* m_language = nullptr;
    QComboBox* m_retention = nullptr;
};
