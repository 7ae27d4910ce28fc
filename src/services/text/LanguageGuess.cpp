#include "services/text/LanguageGuess.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>  // compact_lang_det.h uses FILE without including it
#include <cld2/public/compact_lang_det.h>

std::optional<LanguageGuess> guessLanguage(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();  // always valid UTF-8
    CLD2::Language languages[3];
    int percents[3] = {};
    int textBytes = 0;
    bool reliable = false;
    CLD2::DetectLanguageSummary(utf8.constData(), int(utf8.size()), true, languages, percents, &textBytes, &reliable);
    // The summary falls back to English for unknown text; the top of the
    // ranked list says honestly whether anything was recognised.
    const CLD2::Language top = languages[0];
    if (top == CLD2::UNKNOWN_LANGUAGE || top == CLD2::TG_UNKNOWN_LANGUAGE) return std::nullopt;
    // The share of the text in the top language; a guess the recogniser itself
    // calls unreliable counts as no better than a coin toss.
    double probability = std::clamp(percents[0] / 100.0, 0.0, 1.0);
    if (!reliable) probability = std::min(probability, 0.5);
    return LanguageGuess{QString::fromLatin1(CLD2::LanguageCode(top)), probability};
}
