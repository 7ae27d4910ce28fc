#pragma once

#include "model/AIProvider.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"
#include "model/store/SettingsStore.h"
#include "services/ai/AIPolisher.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <span>

// Every user setting, kept in the program's settings store under a key equal
// to the property's name. Reading a property reads the store; writing stores the value at once
// and emits its change signal. Nothing is written until a value changes, so a
// fresh installation has no keys at all. A stored value of the wrong type, or a
// text that names no case of an enumeration, reads as the default.
class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(HotkeyChoice hotkey READ hotkey WRITE setHotkey NOTIFY hotkeyChanged)
    Q_PROPERTY(QString modelID READ modelID WRITE setModelID NOTIFY modelIDChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString defaultModeID READ defaultModeID WRITE setDefaultModeID NOTIFY defaultModeIDChanged)
    Q_PROPERTY(bool useAppRules READ useAppRules WRITE setUseAppRules NOTIFY useAppRulesChanged)
    Q_PROPERTY(bool spokenCommands READ spokenCommands WRITE setSpokenCommands NOTIFY spokenCommandsChanged)
    Q_PROPERTY(bool trailingSpace READ trailingSpace WRITE setTrailingSpace NOTIFY trailingSpaceChanged)
    Q_PROPERTY(bool restoreClipboard READ restoreClipboard WRITE setRestoreClipboard NOTIFY restoreClipboardChanged)
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
    Q_PROPERTY(bool showOverlay READ showOverlay WRITE setShowOverlay NOTIFY showOverlayChanged)
    Q_PROPERTY(bool hideDockIcon READ hideDockIcon WRITE setHideDockIcon NOTIFY hideDockIconChanged)
    Q_PROPERTY(HistoryRetention retention READ retention WRITE setRetention NOTIFY retentionChanged)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY onboardedChanged)
    Q_PROPERTY(AIProvider aiProvider READ aiProvider WRITE setAiProvider NOTIFY aiProviderChanged)
    Q_PROPERTY(QString aiModel READ aiModel WRITE setAiModel NOTIFY aiModelChanged)
    Q_PROPERTY(QString aiBaseURL READ aiBaseURL WRITE setAiBaseURL NOTIFY aiBaseURLChanged)

public:
    // A recognition language: the code stored in `language`, and its name.
    struct Language {
        QString code;
        QString name;
    };
    // The languages offered for recognition, "auto" first.
    static std::span<const Language> languages();

    // Keeps the settings in the user's store (organisation and application "Tovrin").
    explicit Preferences(QObject* parent = nullptr);
    // Keeps the settings in the given store instead (tests use a temporary file).
    explicit Preferences(std::shared_ptr<SettingsStore> settings, QObject* parent = nullptr);
    ~Preferences() override;

    // The store itself, for the few keys that are not settings of this object
    // (a model's folder, the chosen pane, one-time bookkeeping).
    SettingsStore& settings() const { return *m_settings; }

    HotkeyChoice hotkey() const;
    QString modelID() const;
    QString language() const;
    QString defaultModeID() const;
    bool useAppRules() const;
    bool spokenCommands() const;
    bool trailingSpace() const;
    bool restoreClipboard() const;
    bool sounds() const;
    bool showOverlay() const;
    bool hideDockIcon() const;
    HistoryRetention retention() const;
    bool onboarded() const;
    AIProvider aiProvider() const;
    QString aiModel() const;
    QString aiBaseURL() const;

    void setHotkey(HotkeyChoice value);
    // At the first run (no key stored, the guide never finished) stores the
    // dictation key once: Right Ctrl where the layout makes Right Alt the AltGr
    // key (typing "@" with AltGr would otherwise start a recording), else
    // Right Alt. Later layout changes do not move it.
    void settleFirstDictationKey(bool rightAltIsAltGr);
    void setModelID(const QString& value);
    void setLanguage(const QString& value);
    void setDefaultModeID(const QString& value);
    void setUseAppRules(bool value);
    void setSpokenCommands(bool value);
    void setTrailingSpace(bool value);
    void setRestoreClipboard(bool value);
    void setSounds(bool value);
    void setShowOverlay(bool value);
    void setHideDockIcon(bool value);
    void setRetention(HistoryRetention value);
    void setOnboarded(bool value);
    void setAiProvider(AIProvider value);
    void setAiModel(const QString& value);
    void setAiBaseURL(const QString& value);

    // Called after `aiProvider` has changed from `from` to `to`: keeps the model
    // and server address typed for `from` under "aiModel.<from>" and
    // "aiBaseURL.<from>", and brings back those kept for `to` (empty when none).
    void providerChanged(AIProvider from, AIProvider to);

    // The model used when `aiModel` is empty.
    static QString defaultModel(AIProvider provider);

    // A new AIPolisher from the AI settings: the provider, the server address
    // as stored, `aiModel` or else the provider's default model, and for
    // Anthropic and OpenAI the key stored for that provider (Ollama and "off"
    // read no key). Whether it is usable is AIPolisher::isConfigured().
    AIPolisher polisher() const;
    // The same without reading the key (apiKey stays empty).
    AIPolisher polisherWithoutKey() const;
    // The stored key of a provider that takes one (Anthropic, OpenAI), read
    // now; empty for the others. It waits for the keyring: call it off the GUI
    // thread. Safe from any thread while the key reader is not being replaced.
    QString apiKey(AIProvider provider) const;

    // Where polisher() reads keys: the keychain, or a stand-in for tests.
    using KeyReader = std::function<QString(const QString& account)>;
    void setKeyReader(KeyReader reader);

signals:
    void hotkeyChanged();
    void modelIDChanged();
    void languageChanged();
    void defaultModeIDChanged();
    void useAppRulesChanged();
    void spokenCommandsChanged();
    void trailingSpaceChanged();
    void restoreClipboardChanged();
    void soundsChanged();
    void showOverlayChanged();
    void hideDockIconChanged();
    void retentionChanged();
    void onboardedChanged();
    void aiProviderChanged();
    void aiModelChanged();
    void aiBaseURLChanged();
    // A setting could not be written; the file keeps its previous contents.
    void saveFailed(const QString& message);

private:
    using Signal = void (Preferences::*)();

    bool readBool(const QString& key, bool fallback) const;
    QString readString(const QString& key, const QString& fallback) const;
    template <typename E>
    E readEnum(const QString& key, E fallback) const;

    void writeBool(const QString& key, bool current, bool value, Signal changed);
    void writeString(const QString& key, const QString& current, const QString& value, Signal changed);
    template <typename E>
    void writeEnum(const QString& key, E current, E value, Signal changed);
    void store(const QString& key, const QVariant& value);

    std::shared_ptr<SettingsStore> m_settings;
    KeyReader m_keyReader;
};
