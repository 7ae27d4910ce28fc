#include "services/text/LanguageGuess.h"
#include "services/text/TextProcessor.h"

// Hesitation words are English; they are only removed from text that is not
// clearly in another language.
bool TextProcessor::isEnglish(const QString& text, const std::optional<QString>& fixed)
{
    if (fixed) return *fixed == QLatin1String("en");
    const std::optional<LanguageGuess> guess = guessLanguage(text);
    if (!guess) return true;
    return guess->code == QLatin1String("en") || guess->probability < 0.6;
}
