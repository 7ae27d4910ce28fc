/*
 * Builds the fixed list of speech models once and serves it by reference: catalog() creates it on
 * first use, fallback() takes its first entry, and find() looks an entry up by id. The list never
 * changes after it is built, so the references these return stay valid for the rest of the
 * program.
 */
#include "model/SpeechModel.h"

namespace {
QList<SpeechModel> makeCatalog()
{
    using E = SpeechModel::Engine;
    // Arguments follow the order of SpeechModel's members, which the braces fill by position, and
    // the C strings are read as UTF-8.
    auto model = [](const char* id, const char* name, E engine, const char* variant, const char* size,
                    const char* speed, const char* accuracy, const char* blurb, bool multilingual,
                    bool recommended) {
        return SpeechModel{QString::fromUtf8(id),    QString::fromUtf8(name),  engine,
                           QString::fromUtf8(variant), QString::fromUtf8(size), QString::fromUtf8(speed),
                           QString::fromUtf8(accuracy), QString::fromUtf8(blurb), multilingual, recommended};
    };
    // Order matters here, because the first entry is what fallback() returns.
    return {
        model("parakeet-v3", "Parakeet v3", E::parakeet, "v3", "~480 MB", "Very fast", "Best",
              "25 European languages, near-instant", true, true),
        model("parakeet-v2", "Parakeet v2", E::parakeet, "v2", "~480 MB", "Very fast", "Best",
              "Highest recall, English only", false, false),
        model("whisper-tiny", "Whisper Tiny", E::whisper, "openai_whisper-tiny", "~77 MB", "Fastest", "Good",
              "Quick notes on older computers", true, false),
        model("whisper-base-en", "Whisper Base", E::whisper, "openai_whisper-base.en", "~147 MB", "Fast", "Better",
              "Everyday English", false, false),
        model("whisper-small", "Whisper Small", E::whisper, "openai_whisper-small_216MB", "~216 MB", "Fast", "Great",
              "99 languages in a small download", true, false),
        model("whisper-distil-large-v3", "Distil Large v3", E::whisper, "distil-whisper_distil-large-v3_594MB",
              "~595 MB", "Fast", "Excellent", "Large-model accuracy, English only", false, false),
        model("whisper-large-v3-turbo", "Large v3 Turbo", E::whisper, "openai_whisper-large-v3-v20240930_turbo_632MB",
              "~646 MB", "Fast", "Excellent", "Best Whisper quality, 99 languages", true, false),
    };
}
}  // namespace

const QList<SpeechModel>& SpeechModel::catalog()
{
    // A function-local static, built on the first call; every later call returns the same list.
    static const QList<SpeechModel> models = makeCatalog();
    return models;
}

const SpeechModel& SpeechModel::fallback() { return catalog().front(); }

// A linear, case-sensitive comparison of ids that returns a copy of the entry, or nothing for an
// id not in the catalog.
std::optional<SpeechModel> SpeechModel::find(const QString& id)
{
    for (const SpeechModel& model : catalog()) {
        if (model.id == id) return model;
    }
    return std::nullopt;
}
