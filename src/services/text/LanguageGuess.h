#pragma once

#include <QString>
#include <optional>

// The single most likely language of a text.
struct LanguageGuess {
    QString code;        // ISO 639-1 where one exists, e.g. "en", "de"
    double probability;  // 0...1
};

// Nothing when the text cannot be classified (too short, no letters, or a
// language the recogniser does not know).
std::optional<LanguageGuess> guessLanguage(const QString& text);
