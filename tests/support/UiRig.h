#pragma once
// The shared objects of the interface for offscreen widget tests: a controller
// on fakes (ControllerRig), real Preferences in a temporary file, an in-memory
// Library and a SpeechEngine whose models folder is a temporary folder.

#include "support/ControllerFakes.h"
#include "ui/shell/UiEnvironment.h"

#include <QTemporaryDir>
#include <memory>

class Library;
class Preferences;
class SpeechEngine;

struct UiRig {
    explicit UiRig(const Launch& launch = {});
    ~UiRig();

    UiEnvironment env() const;

    QTemporaryDir folder;
    ControllerRig controller;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Library> library;
    std::unique_ptr<SpeechEngine> engine;
    std::unique_ptr<AppState> state;

    // Puts a model file in place so the engine counts the model as installed.
    void install(const QString& modelID);
};
