#pragma once

#include "app/AppState.h"

#include <QObject>
#include <memory>

class AudioRecorder;
class HotkeyMonitor;
class Library;
class ModelDownloads;
class Preferences;
class SpeechEngine;
class Updater;

// The program's objects, built and wired once at start-up and kept for the
// whole run: the settings, the library, the services, the adapters that
// connect them to the controller, and the controller itself.
class AppRuntime : public QObject {
    Q_OBJECT
public:
    explicit AppRuntime(const Launch& launch, QObject* parent = nullptr);
    ~AppRuntime() override;

    // Removes the temporary files that saves cut short (a crash, a kill) left
    // in the data and config folders. Only for the instance that holds the
    // single-instance lock, before it builds its runtime.
    static void removeLeftovers();

    AppState& state() { return *m_state; }
    Preferences& prefs() { return *m_prefs; }
    Library& library() { return *m_library; }
    SpeechEngine& engine() { return *m_engine; }
    AudioRecorder& recorder();  // made at its first use
    HotkeyMonitor& hotkey() { return *m_hotkey; }
    Updater& updater() { return *m_updater; }
    ModelDownloads& downloads() { return *m_downloads; }

    // The recording overlay the controller shows and hides; none until the
    // interface provides one.
    void setOverlay(OverlayPort* overlay);

private:
    struct Ports;

    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<HotkeyMonitor> m_hotkey;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<Ports> m_ports;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<ModelDownloads> m_downloads;
};
