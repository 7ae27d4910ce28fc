#include "services/text/LanguageGuess.h"
#include "services/text/TextProcessor.h"

// Hesitation words are English; they are only removed from text that is
// English, or that the detection cannot place and the user's language says is.
bool TextProcessor::isEnglish(const QString& text, const std::optional<QString>& fixed,
                              const std::optional<QString>& fallback)
{
    if (fixed) return *fixed == QLatin1String("en");
    const std::optional<LanguageGuess> guess = guessLanguage(text);
    if (guess && guess->probability >= 0.6) return guess->code == QLatin1String("en");
    if (!fallback) return true;
    // "de", "de-AT" and "de_AT" all name German.
    const QString language = fallback->section(u'-', 0, 0).section(u'_', 0, 0).trimmed().toLower();
    return language.isEmpty() || language == QLatin1String("en");
}
