#pragma once

#include "app/AppState.h"

#include <QObject>
#include <memory>

class Library;
class Preferences;
class SpeechEngine;

// The objects of a headless transcription ("-transcribe FILE"): the settings,
// the lists a transcription reads, the speech engine, the file decoder and the
// text cleaning, behind the same controller as the window's. Nothing of the
// desktop (keys, microphone, clipboard, sounds, AI rewrite): the program that
// runs only this starts with a fraction of the window's libraries.
//
// It may run beside a running instance: it reads only what a transcription
// uses and changes nothing (no write-back, no seeding, no prune), and leaves
// an odd settings file where it is.
class TranscriptionRuntime : public QObject {
    Q_OBJECT
public:
    explicit TranscriptionRuntime(const Launch& launch, QObject* parent = nullptr);
    ~TranscriptionRuntime() override;

    AppState& state() { return *m_state; }

private:
    struct Ports;

    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<Ports> m_ports;
    std::unique_ptr<AppState> m_state;
};
