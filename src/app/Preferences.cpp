/*
 * Every getter reads the shared SettingsStore on each call, converts the value with the strict
 * SettingValue helpers, and falls back to a fixed default when the key is missing, has the wrong
 * type, or holds enum text that fromRawValue rejects. Each setter first reads the current value,
 * then passes both values to writeBool, writeString or writeEnum. Those helpers store and save
 * only when the value differs, then emit the property's signal through a member pointer. A
 * provider switch stashes the model and server address under per-provider keys. The polisher is
 * built from the AI settings plus a key fetched through the replaceable m_keyReader.
 */
#include "app/Preferences.h"

#include "model/store/SettingsFile.h"
#include "model/SettingValue.h"

#include "services/system/Keychain.h"

#include <QMetaType>
#include <QVariant>
#include <array>
#include <optional>

namespace {
namespace Key {
// These strings are the names persisted in the store, so renaming one leaves the old stored value
// unread and the getter returns its default.
const QString hotkey = QStringLiteral("hotkey");
const QString modelID = QStringLiteral("modelID");
const QString language = QStringLiteral("language");
const QString defaultModeID = QStringLiteral("defaultModeID");
const QString useAppRules = QStringLiteral("useAppRules");
const QString spokenCommands = QStringLiteral("spokenCommands");
const QString trailingSpace = QStringLiteral("trailingSpace");
const QString restoreClipboard = QStringLiteral("restoreClipboard");
const QString sounds = QStringLiteral("sounds");
const QString showOverlay = QStringLiteral("showOverlay");
const QString hideDockIcon = QStringLiteral("hideDockIcon");
const QString retention = QStringLiteral("retention");
const QString onboarded = QStringLiteral("onboarded");
const QString aiProvider = QStringLiteral("aiProvider");
const QString aiModel = QStringLiteral("aiModel");
const QString aiBaseURL = QStringLiteral("aiBaseURL");
}  // namespace Key

// Joins setting and provider with a dot: for "aiBaseURL" and a provider whose raw value is r, the
// key is "aiBaseURL.r".
QString perProviderKey(const QString& setting, AIProvider provider)
{
    return setting + QLatin1Char('.') + rawValue(provider);
}

// SettingValue yields nullopt for a value of the wrong type, and the readers turn that into their
// fallback.
std::optional<QString> strictString(const QVariant& value) { return SettingValue::string(value); }
std::optional<bool> strictBool(const QVariant& value) { return SettingValue::boolean(value); }

// The size must match the number of entries: with fewer entries, the remaining elements would be
// empty Language values at the end of languages().
const std::array<Preferences::Language, 33> languageTable{{
    {QStringLiteral("auto"), QStringLiteral("Auto-detect")},
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("es"), QStringLiteral("Spanish")},
    {QStringLiteral("fr"), QStringLiteral("French")},
    {QStringLiteral("de"), QStringLiteral("German")},
    {QStringLiteral("it"), QStringLiteral("Italian")},
    {QStringLiteral("pt"), QStringLiteral("Portuguese")},
    {QStringLiteral("nl"), QStringLiteral("Dutch")},
    {QStringLiteral("pl"), QStringLiteral("Polish")},
    {QStringLiteral("sv"), QStringLiteral("Swedish")},
    {QStringLiteral("da"), QStringLiteral("Danish")},
    {QStringLiteral("no"), QStringLiteral("Norwegian")},
    {QStringLiteral("fi"), QStringLiteral("Finnish")},
    {QStringLiteral("cs"), QStringLiteral("Czech")},
    {QStringLiteral("ro"), QStringLiteral("Romanian")},
    {QStringLiteral("hu"), QStringLiteral("Hungarian")},
    {QStringLiteral("el"), QStringLiteral("Greek")},
    {QStringLiteral("bg"), QStringLiteral("Bulgarian")},
    {QStringLiteral("hr"), QStringLiteral("Croatian")},
    {QStringLiteral("sr"), QStringLiteral("Serbian")},
    {QStringLiteral("mk"), QStringLiteral("Macedonian")},
    {QStringLiteral("uk"), QStringLiteral("Ukrainian")},
    {QStringLiteral("ru"), QStringLiteral("Russian")},
    {QStringLiteral("tr"), QStringLiteral("Turkish")},
    {QStringLiteral("ar"), QStringLiteral("Arabic")},
    {QStringLiteral("he"), QStringLiteral("Hebrew")},
    {QStringLiteral("hi"), QStringLiteral("Hindi")},
    {QStringLiteral("ja"), QStringLiteral("Japanese")},
    {QStringLiteral("ko"), QStringLiteral("Korean")},
    {QStringLiteral("zh"), QStringLiteral("Chinese")},
    {QStringLiteral("id"), QStringLiteral("Indonesian")},
    {QStringLiteral("vi"), QStringLiteral("Vietnamese")},
    {QStringLiteral("th"), QStringLiteral("Thai")},
}};
}  // namespace

// The span views static storage, so it stays valid for the whole program.
std::span<const Preferences::Language> Preferences::languages() { return languageTable; }

Preferences::Preferences(QObject* parent)
    : Preferences(SettingsFile::open(), parent)
{
}

// Keys come from Keychain::get until setKeyReader installs another reader.
Preferences::Preferences(std::shared_ptr<SettingsStore> settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_keyReader(Keychain::get)
{
}

Preferences::~Preferences() = default;

QString Preferences::defaultModel(AIProvider provider)
{
    // Every enumerator returns inside the switch, and the trailing return covers any other value.
    // For "none" the result is empty, so polisherWithoutKey leaves the model empty when AI is off.
    switch (provider) {
    case AIProvider::none: return {};
    case AIProvider::ollama: return QStringLiteral("llama3.2");
    case AIProvider::anthropic: return QStringLiteral("claude-haiku-4-5-20251001");
    case AIProvider::openai: return QStringLiteral("gpt-4o-mini");
    }
    return {};
}

// Reading

bool Preferences::readBool(const QString& key, bool fallback) const
{
    return strictBool(m_settings->value(key)).value_or(fallback);
}

QString Preferences::readString(const QString& key, const QString& fallback) const
{
    return strictString(m_settings->value(key)).value_or(fallback);
}

template <typename E>
E Preferences::readEnum(const QString& key, E fallback) const
{
    // Parsing has two stages: the value must be text, and the text must name a case. For example,
    // stored text that names no HotkeyChoice reads as rightOption.
    const auto text = strictString(m_settings->value(key));
    if (!text) return fallback;
    return fromRawValue<E>(*text).value_or(fallback);
}

HotkeyChoice Preferences::hotkey() const { return readEnum(Key::hotkey, HotkeyChoice::rightOption); }
QString Preferences::modelID() const { return readString(Key::modelID, QStringLiteral("parakeet-v3")); }
QString Preferences::language() const { return readString(Key::language, QStringLiteral("auto")); }
QString Preferences::defaultModeID() const { return readString(Key::defaultModeID, QStringLiteral("clean")); }
bool Preferences::useAppRules() const { return readBool(Key::useAppRules, true); }
bool Preferences::spokenCommands() const { return readBool(Key::spokenCommands, true); }
bool Preferences::trailingSpace() const { return readBool(Key::trailingSpace, true); }
bool Preferences::restoreClipboard() const { return readBool(Key::restoreClipboard, true); }
bool Preferences::sounds() const { return readBool(Key::sounds, true); }
bool Preferences::showOverlay() const { return readBool(Key::showOverlay, true); }
bool Preferences::hideDockIcon() const { return readBool(Key::hideDockIcon, false); }
HistoryRetention Preferences::retention() const { return readEnum(Key::retention, HistoryRetention::forever); }
bool Preferences::onboarded() const { return readBool(Key::onboarded, false); }
AIProvider Preferences::aiProvider() const { return readEnum(Key::aiProvider, AIProvider::none); }
QString Preferences::aiModel() const { return readString(Key::aiModel, QString()); }
QString Preferences::aiBaseURL() const { return readString(Key::aiBaseURL, QString()); }

// Writing: a value equal to the current one writes nothing and signals nothing.

void Preferences::store(const QString& key, const QVariant& value)
{
    // Each write is saved at once. On a failed save, only saveFailed reports it, and the calling
    // write helper still emits its change signal afterwards.
    m_settings->setValue(key, value);
    if (!m_settings->save()) emit saveFailed(QStringLiteral("Couldn't save the settings"));
}

void Preferences::writeBool(const QString& key, bool current, bool value, Signal changed)
{
    // `current` is the value as read, defaults included, so setting a property to its default on a
    // store without that key writes nothing.
    if (current == value) return;
    store(key, value);
    // The member pointer lets one helper emit whichever property signal the setter passed.
    emit(this->*changed)();
}

void Preferences::writeString(const QString& key, const QString& current, const QString& value, Signal changed)
{
    if (current == value) return;
    store(key, value);
    emit(this->*changed)();
}

template <typename E>
void Preferences::writeEnum(const QString& key, E current, E value, Signal changed)
{
    if (current == value) return;
    // Enums are stored as their raw text, the same form readEnum parses back.
    store(key, rawValue(value));
    emit(this->*changed)();
}

void Preferences::setHotkey(HotkeyChoice v) { writeEnum(Key::hotkey, hotkey(), v, &Preferences::hotkeyChanged); }

void Preferences::settleFirstDictationKey(bool rightAltIsAltGr)
{
    // This runs only on an untouched store: a stored hotkey or onboarded key means a choice or the
    // guide already happened.
    if (m_settings->contains(Key::hotkey) || m_settings->contains(Key::onboarded)) return;
    const HotkeyChoice key = rightAltIsAltGr ? HotkeyChoice::rightControl : HotkeyChoice::rightOption;
    // `before` is read ahead of the store call so that the signal fires only when the effective
    // key changes. Unlike writeEnum, the value is stored even when it equals the default. For
    // example, with rightAltIsAltGr false, rightOption is stored and no signal is emitted.
    const HotkeyChoice before = hotkey();
    store(Key::hotkey, rawValue(key));
    if (key != before) emit hotkeyChanged();
}
void Preferences::setModelID(const QString& v) { writeString(Key::modelID, modelID(), v, &Preferences::modelIDChanged); }
void Preferences::setLanguage(const QString& v) { writeString(Key::language, language(), v, &Preferences::languageChanged); }
void Preferences::setDefaultModeID(const QString& v)
{
    writeString(Key::defaultModeID, defaultModeID(), v, &Preferences::defaultModeIDChanged);
}
void Preferences::setUseAppRules(bool v) { writeBool(Key::useAppRules, useAppRules(), v, &Preferences::useAppRulesChanged); }
void Preferences::setSpokenCommands(bool v)
{
    writeBool(Key::spokenCommands, spokenCommands(), v, &Preferences::spokenCommandsChanged);
}
void Preferences::setTrailingSpace(bool v)
{
    writeBool(Key::trailingSpace, trailingSpace(), v, &Preferences::trailingSpaceChanged);
}
void Preferences::setRestoreClipboard(bool v)
{
    writeBool(Key::restoreClipboard, restoreClipboard(), v, &Preferences::restoreClipboardChanged);
}
void Preferences::setSounds(bool v) { writeBool(Key::sounds, sounds(), v, &Preferences::soundsChanged); }
void Preferences::setShowOverlay(bool v) { writeBool(Key::showOverlay, showOverlay(), v, &Preferences::showOverlayChanged); }
void Preferences::setHideDockIcon(bool v)
{
    writeBool(Key::hideDockIcon, hideDockIcon(), v, &Preferences::hideDockIconChanged);
}
void Preferences::setRetention(HistoryRetention v)
{
    writeEnum(Key::retention, retention(), v, &Preferences::retentionChanged);
}
void Preferences::setOnboarded(bool v) { writeBool(Key::onboarded, onboarded(), v, &Preferences::onboardedChanged); }
void Preferences::setAiProvider(AIProvider v) { writeEnum(Key::aiProvider, aiProvider(), v, &Preferences::aiProviderChanged); }
void Preferences::setAiModel(const QString& v) { writeString(Key::aiModel, aiModel(), v, &Preferences::aiModelChanged); }
void Preferences::setAiBaseURL(const QString& v) { writeString(Key::aiBaseURL, aiBaseURL(), v, &Preferences::aiBaseURLChanged); }

// Per-provider model and address

void Preferences::providerChanged(AIProvider from, AIProvider to)
{
    // The order matters: aiModel and aiBaseURL still hold the values typed for `from`, so they are
    // stashed before the setters below overwrite them. When from equals to, the same values are
    // stored and read back unchanged.
    store(perProviderKey(Key::aiModel, from), aiModel());
    store(perProviderKey(Key::aiBaseURL, from), aiBaseURL());
    // With no stashed value, the read yields an empty string and the setter clears the field.
    // Going through the setters means change signals fire only for values that actually differ.
    setAiModel(readString(perProviderKey(Key::aiModel, to), QString()));
    setAiBaseURL(readString(perProviderKey(Key::aiBaseURL, to), QString()));
}

// The AI polisher

void Preferences::setKeyReader(KeyReader reader) { m_keyReader = std::move(reader); }

AIPolisher Preferences::polisherWithoutKey() const
{
    AIPolisher polisher;
    polisher.provider = aiProvider();
    polisher.baseURL = aiBaseURL();
    const QString model = aiModel();
    // An empty model falls back to the provider's default; for example, openai with an empty
    // aiModel gives "gpt-4o-mini".
    polisher.model = model.isEmpty() ? defaultModel(polisher.provider) : model;
    return polisher;
}

AIPolisher Preferences::polisher() const
{
    AIPolisher polisher = polisherWithoutKey();
    // This is the only step that calls the key reader, which is why polisherWithoutKey exists for
    // callers that must not wait on it.
    polisher.apiKey = apiKey(polisher.provider);
    return polisher;
}

QString Preferences::apiKey(AIProvider provider) const
{
    // Providers that take no key return empty without calling the reader at all.
    if (!takesAPIKey(provider)) return {};
    // The reader is called with the account name Keychain::apiKeyAccount derives from the
    // provider.
    return m_keyReader(Keychain::apiKeyAccount(provider));
}

#include "moc_Preferences.cpp"
