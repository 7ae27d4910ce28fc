#pragma once

// The shared objects a pane reads, built for tests and the gallery: the
// controller over fakes (ControllerRig), settings in a private INI file, a
// speech engine over an empty private models folder, and an in-memory
// library whose clock stands still at `now`.

#include "ControllerFakes.h"
#include "ui/shell/UiEnvironment.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

class Library;
class Preferences;
class SpeechEngine;

struct PaneRig {
    struct Options {
        bool micGranted = true;
        bool keyboardAccess = true;
        bool waylandSession = false;  // no keyboard access can be had at all
        bool demoHistory = true;  // fill the library with the demo content
        QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 30));  // local time
    };

    explicit PaneRig(const Options& options);
    PaneRig();
    ~PaneRig();

    UiEnvironment env();
    // Puts a model file where the engine looks for it.
    void installModel(const QString& modelID);

    QTemporaryDir dir;
    ControllerRig controller;
    QDateTime now;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SpeechEngine> engine;
    std::unique_ptr<Library> library;
    std::unique_ptr<AppState> state;
};
