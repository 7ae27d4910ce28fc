#pragma once

#include "model/Enumeration.h"

enum class AIProvider { none, ollama, anthropic, openai };

template <> std::span<const AIProvider> allCases<AIProvider>();
QString rawValue(AIProvider provider);
QString title(AIProvider provider);

// The hosted services need an API key (kept in the keyring); a local one does not.
inline bool takesAPIKey(AIProvider provider) { return provider == AIProvider::anthropic || provider == AIProvider::openai; }
