#pragma once

#include "model/Enumeration.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// One stored dictation, command recording or file transcription.
struct TranscriptEntry {
    enum class Source { dictation, file, command };

    QUuid id = QUuid::createUuid();
    QDateTime date = QDateTime::currentDateTimeUtc();
    QString text;     // after cleaning and any AI rewrite
    QString rawText;  // the speech model's own text
    double duration = 0;  // seconds of audio
    std::optional<QString> appName;   // for a file: the file's name
    std::optional<QString> bundleID;  // the application's desktop-file ID
    QString modeName;
    QString modelName;
    Source source = Source::dictation;

    // Maximal runs of non-whitespace (Unicode White_Space) in `text`.
    int wordCount() const;

    bool operator==(const TranscriptEntry&) const = default;
};

template <> std::span<const TranscriptEntry::Source> allCases<TranscriptEntry::Source>();
QString rawValue(TranscriptEntry::Source source);

// Counts maximal runs of characters without the Unicode White_Space property.
int countWords(QStringView text);
