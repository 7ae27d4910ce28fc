#pragma once

class AppState;
class Library;
class ModelDownloads;
class Preferences;
class SpeechEngine;
class Updater;

// The shared objects the windows and panes read and change, owned by the
// program's runtime (or by a test, which may leave out what a view does not
// use). Views never own them.
struct UiEnvironment {
    AppState* state = nullptr;
    Preferences* prefs = nullptr;
    SpeechEngine* engine = nullptr;
    Library* library = nullptr;
    Updater* updater = nullptr;
    ModelDownloads* downloads = nullptr;  // model downloads and what follows them
};
