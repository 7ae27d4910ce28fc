#pragma once

#include "model/SpeechModel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

// Downloads started from the Models pane or the first-run guide, and what
// follows them: when a download ends with the model installed, it becomes the
// selected model and starts loading if the selection was missing or it is the
// only model there is. It lives as long as the program, so this still happens
// when the card that started the download is gone.
class ModelDownloads : public QObject {
    Q_OBJECT
public:
    // How it reaches the engine, the settings and the controller.
    struct Hooks {
        std::function<void(const SpeechModel&)> download;  // starts the engine's download
        std::function<QSet<QString>()> installed;          // the installed model ids
        std::function<QString()> selectedID;               // the selected model's id
        std::function<void(const QString&)> select;        // changes the selection
        std::function<void()> warmUp;                      // loads the selected model
    };

    explicit ModelDownloads(Hooks hooks, QObject* parent = nullptr);

    // Starts downloading `model`, with the selection rule above once it ends.
    void start(const SpeechModel& model);

    // The engine's report that a download ended (successfully or not).
    void downloadEnded(const QString& id, bool success);

    // Whether a newly installed model takes over the selection: when the
    // selected model is not installed, or the new one is the only one.
    static bool takesOver(const QSet<QString>& installed, const QString& selectedID, const QString& downloadedID);

private:
    Hooks m_hooks;
    QSet<QString> m_started;
};
