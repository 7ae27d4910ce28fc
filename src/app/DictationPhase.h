#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The dictation phase: what the controller is doing right now. Two phases are
// equal when their kind and their payload are equal.
struct DictationPhase {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(bool command MEMBER command)
    Q_PROPERTY(QString text MEMBER text)

public:
    enum class Kind { idle, recording, transcribing, polishing, done, notice };
    Q_ENUM(Kind)

    Kind kind = Kind::idle;
    bool command = false;  // recording: a spoken command on the selected text
    QString text;          // done: "<n> words"; notice: the message

    static DictationPhase idle() { return {}; }
    static DictationPhase recording(bool command) { return {Kind::recording, command, {}}; }
    static DictationPhase transcribing() { return {Kind::transcribing, false, {}}; }
    static DictationPhase polishing() { return {Kind::polishing, false, {}}; }
    static DictationPhase done(const QString& text) { return {Kind::done, false, text}; }
    static DictationPhase notice(const QString& text) { return {Kind::notice, false, text}; }

    bool is(Kind k) const { return kind == k; }
    bool operator==(const DictationPhase&) const = default;

    // A short description for logs and test failures, e.g. "notice(Didn't catch that)".
    QString describe() const;
};

Q_DECLARE_METATYPE(DictationPhase)

// The notices the controller shows.
namespace Notice {
inline const QString microphone = QStringLiteral("Microphone access needed");
inline const QString noModel = QStringLiteral("Download a speech model first");
inline const QString nothingHeard = QStringLiteral("Didn't catch that");
inline const QString transcriptionFailed = QStringLiteral("Transcription failed");
inline const QString aiFailed = QStringLiteral("AI cleanup failed");
inline const QString commandNeedsAI = QStringLiteral("Command mode needs AI cleanup turned on");
inline const QString copiedOnly = QStringLiteral("Copied. Allow Keyboard access to auto-paste");
inline const QString copiedNeedsX11 = QStringLiteral("Copied. Pasting needs an X11 session");
inline const QString copiedKeyHeld = QStringLiteral("Copied, not pasted: a key was still held");
inline const QString copiedNotTaken = QStringLiteral("Copied, not pasted: the window didn't take it");
}  // namespace Notice
