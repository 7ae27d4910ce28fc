/*
 * Builds the built-in modes once, in a fixed order whose first entry, clean, is the fallback.
 * Clean and verbatim carry empty prompts, so they run without an AI rewrite; the other five carry
 * the rewrite instruction. The default app rules refer to these ids, so renaming one leaves those
 * rules pointing at no built-in mode.
 */
#include "model/Mode.h"

namespace {
QList<Mode> makeBuiltIns()
{
    // Marks every mode as built in; removeFillers is off only for verbatim.
    auto mode = [](const char* id, const char* name, const char* icon, const char* summary, const char* prompt,
                   bool removeFillers) {
        return Mode{QString::fromUtf8(id), QString::fromUtf8(name),    QString::fromUtf8(icon),
                    QString::fromUtf8(summary), QString::fromUtf8(prompt), removeFillers, true};
    };
    // Clean must stay first, because fallback returns the front of this list.
    return {
        mode("clean", "Clean", "sparkles", "Drops ums and repeats, fixes spacing and capitals. Fully on-device.", "",
             true),
        mode("verbatim", "Verbatim", "quote.opening", "Exactly what you said, nothing removed.", "", false),
        mode("polished", "Polished", "wand.and.stars", "Fixes grammar and punctuation, keeps your wording.",
             "Fix grammar, punctuation and capitalization. Remove filler words, false starts and self-corrections "
             "(keep only the corrected version). Keep the speaker's wording, tone and meaning; do not add content "
             "or make it more formal.",
             true),
        mode("email", "Email", "envelope", "Turns rambling into a clear, well-structured email.",
             "Rewrite the dictation as a clear email body with short paragraphs. Keep a greeting and sign-off only "
             "if the speaker said them. Keep every fact, name and number; do not invent details.",
             true),
        mode("message", "Message", "bubble.left", "Short and casual, for chat apps.",
             "Rewrite the dictation as a short, natural chat message. Casual tone, light punctuation, no greeting "
             "or sign-off unless spoken. Keep the meaning exactly.",
             true),
        mode("notes", "Notes", "list.bullet", "Structured bullet points from a stream of thought.",
             "Turn the dictation into concise notes: a short bullet list using \"- \", grouped logically. Keep "
             "every distinct point, action item, name and number.",
             true),
        mode("code", "Developer", "chevron.left.forwardslash.chevron.right",
             "For prompts, commit messages and comments. Keeps identifiers intact.",
             "The speaker is a software developer dictating to a coding tool. Fix grammar and punctuation, remove "
             "fillers, and write technical terms, file names, identifiers and CLI commands the way they are "
             "spelled in code (for example \"use effect\" becomes useEffect). Do not answer the request or write "
             "code that wasn't dictated.",
             true),
    };
}
}  // namespace

const QList<Mode>& Mode::builtIns()
{
    // Built on the first call; C++ static initialisation runs it once, even when several threads
    // make that first call at once.
    static const QList<Mode> modes = makeBuiltIns();
    return modes;
}

// The reference points into the static list and stays valid for the whole run.
const Mode& Mode::fallback() { return builtIns().front(); }
