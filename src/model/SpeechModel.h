#pragma once

#include <QList>
#include <QString>
#include <optional>

// One entry of the fixed catalog of speech models.
struct SpeechModel {
    enum class Engine { whisper, parakeet };

    QString id;
    QString name;
    Engine engine = Engine::whisper;
    QString variant;  // "v2"/"v3" for Parakeet, the model folder name for Whisper
    QString size;
    QString speed;
    QString accuracy;
    QString blurb;
    bool multilingual = false;
    bool recommended = false;

    static const QList<SpeechModel>& catalog();
    static const SpeechModel& fallback();  // "parakeet-v3", the first catalog entry
    static std::optional<SpeechModel> find(const QString& id);

    bool operator==(const SpeechModel&) const = default;
};
