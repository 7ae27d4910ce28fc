/*
 * Defines, for each stored enumeration, its list of cases, its stored text and its display title.
 * The arrays fix the order that allCases returns, and fromRawValue walks that order. rawValue
 * gives the text kept in stored data, and title gives the words shown to the user. A case added to
 * an enumeration needs an entry in its array and in each switch here.
 */
#include "model/AIProvider.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"

#include <array>

namespace {
// Order follows the enum declaration. fromRawValue returns the first case whose text matches, so
// each raw value must be distinct.
constexpr std::array aiProviders{AIProvider::none, AIProvider::ollama, AIProvider::anthropic, AIProvider::openai};
constexpr std::array retentions{HistoryRetention::forever, HistoryRetention::month, HistoryRetention::week,
                                HistoryRetention::never};
constexpr std::array hotkeys{HotkeyChoice::rightOption, HotkeyChoice::rightCommand, HotkeyChoice::rightControl,
                             HotkeyChoice::fn};
}  // namespace

// Each span views a namespace-scope constexpr array, so it stays valid for the whole program.
template <> std::span<const AIProvider> allCases<AIProvider>() { return aiProviders; }
template <> std::span<const HistoryRetention> allCases<HistoryRetention>() { return retentions; }
template <> std::span<const HotkeyChoice> allCases<HotkeyChoice>() { return hotkeys; }

// Changing one of these texts makes records stored under the old text read back as nothing.
QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::none: return QStringLiteral("none");
    case AIProvider::ollama: return QStringLiteral("ollama");
    case AIProvider::anthropic: return QStringLiteral("anthropic");
    case AIProvider::openai: return QStringLiteral("openai");
    }
    // Reached only for a value outside the declared cases, such as a cast integer; the empty text
    // matches no case.
    return {};
}

QString title(AIProvider provider)
{
    switch (provider) {
    case AIProvider::none: return QStringLiteral("Off");
    case AIProvider::ollama: return QStringLiteral("Ollama (on this computer)");
    case AIProvider::anthropic: return QStringLiteral("Anthropic (your key)");
    case AIProvider::openai: return QStringLiteral("OpenAI-compatible (your key)");
    }
    return {};
}

QString rawValue(HistoryRetention retention)
{
    switch (retention) {
    case HistoryRetention::forever: return QStringLiteral("forever");
    case HistoryRetention::month: return QStringLiteral("month");
    case HistoryRetention::week: return QStringLiteral("week");
    case HistoryRetention::never: return QStringLiteral("never");
    }
    return {};
}

QString title(HistoryRetention retention)
{
    switch (retention) {
    case HistoryRetention::forever: return QStringLiteral("Keep forever");
    case HistoryRetention::month: return QStringLiteral("30 days");
    case HistoryRetention::week: return QStringLiteral("7 days");
    case HistoryRetention::never: return QStringLiteral("Don't save");
    }
    return {};
}

QString rawValue(HotkeyChoice key)
{
    switch (key) {
    case HotkeyChoice::rightOption: return QStringLiteral("rightOption");
    case HotkeyChoice::rightCommand: return QStringLiteral("rightCommand");
    case HotkeyChoice::rightControl: return QStringLiteral("rightControl");
    case HotkeyChoice::fn: return QStringLiteral("fn");
    }
    return {};
}

QString title(HotkeyChoice key)
{
    switch (key) {
    case HotkeyChoice::rightOption: return QStringLiteral("Right Alt");
    case HotkeyChoice::rightCommand: return QStringLiteral("Right Super");
    case HotkeyChoice::rightControl: return QStringLiteral("Right Ctrl");
    case HotkeyChoice::fn: return QStringLiteral("Fn");
    }
    return {};
}

QString keyLabel(HotkeyChoice key)
{
    // The key caps and the pickers name these keys alike on this platform.
    return title(key);
}
