/*
 * Records the downloads it starts; when the engine reports one ended, only a successful one from
 * that record may take over the selection by takesOver's rule, and then the selected model is
 * warmed up.
 */
#include "app/ModelDownloads.h"

ModelDownloads::ModelDownloads(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

bool ModelDownloads::takesOver(const QSet<QString>& installed, const QString& selectedID, const QString& downloadedID)
{
    if (!installed.contains(downloadedID)) return false;
    // With {a, b} installed and a selected, downloading b keeps a; with only {b} installed, b
    // takes over.
    return !installed.contains(selectedID) || installed.size() == 1;
}

void ModelDownloads::start(const SpeechModel& model)
{
    m_started.insert(model.id);
    m_hooks.download(model);
}

void ModelDownloads::downloadEnded(const QString& id, bool success)
{
    // Removing the id first means a repeated report, or one for a download started elsewhere,
    // changes nothing.
    if (!m_started.remove(id) || !success) return;
    if (!takesOver(m_hooks.installed(), m_hooks.selectedID(), id)) return;
    m_hooks.select(id);
    m_hooks.warmUp();
}

#include "moc_ModelDownloads.cpp"
