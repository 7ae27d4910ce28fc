#pragma once

// The system subsystem: the keyring (this file), permissions, the login item
// and duration texts, each a namespace of functions over the desktop's
// services. Uses the model and platform layers only.

#include "model/AIProvider.h"

#include <QString>
#include <optional>

// The user's AI service keys, kept in the desktop's keyring (the Secret
// Service) under the service "com.orvelstrand.tovrin", one item per account.
// There is no fallback: when no keyring answers, nothing is stored anywhere
// and the failure is logged once (until the keyring answers again).
//
// The calls block their caller until the keyring answers (bounded by a
// time-out). They run no event loop on the caller's thread, so nothing else
// of the program runs in the meantime.
namespace Keychain {
inline constexpr QLatin1String service{"com.orvelstrand.tovrin"};

// "apiKey." followed by the provider's stored name.
QString apiKeyAccount(AIProvider provider);

// The stored text, or the empty text when there is none or the keyring did
// not answer. Every call asks the keyring (nothing is remembered), so call it
// off the GUI thread where a wait would show.
QString get(const QString& account);
// The stored text, the empty text when there is none, or nothing when the
// keyring could not be read. A failed read is not a missing key: never remove
// or overwrite a key because of one.
std::optional<QString> read(const QString& account);
// Stores `text` for `account`, replacing what was there; the empty text
// removes the key. False when the keyring did not take the change (callers
// may ignore it; the failure is logged).
bool set(const QString& text, const QString& account);
}  // namespace Keychain
