#pragma once

#include "model/Enumeration.h"

enum class AIProvider { none, ollama, anthropic, openai };

template <> std::span<const AIProvider> allCases<AIProvider>();
QString rawValue(AIProvider provider);
QString title(AIProvider provider);
