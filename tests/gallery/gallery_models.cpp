// The Files and Models panes, for the gallery, on the test rig's controller
// fakes and a real speech engine over a temporary folder.
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "app/DemoData.h"
#include "app/Preferences.h"
#include "services/speech/SpeechEngine.h"
#include "support/LoopbackHttpServer.h"
#include "support/UiRig.h"
#include "ui/files/FilesView.h"
#include "ui/models/ModelsView.h"

namespace {

// A pane with the rig (and server) it runs on, which live as long as it.
class Holder : public QWidget {
public:
    Holder() : rig(std::make_unique<UiRig>())
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void hold(QWidget* view) { layout()->addWidget(view); }

    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<UiRig> rig;
};

void waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The demo history's first dictation, as if it had come from a file.
QString demoText()
{
    const DemoData::Content content = DemoData::content(QDateTime::currentDateTime());
    return content.history.isEmpty() ? QStringLiteral("Hello world.") : content.history.first().text;
}

enum class FilesState { idle, busy, done, failed };

QWidget* files(FilesState state, const QString& path = QStringLiteral("/recordings/Team call 2024-05-01.m4a"))
{
    auto* holder = new Holder;
    UiRig& rig = *holder->rig;
    if (state != FilesState::failed) rig.install(QStringLiteral("parakeet-v3"));
    rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
    rig.controller.decoder.files[path] = Result<Samples>::success(Samples(16000 * 75, 0.0f));
    rig.controller.speech.answer = Result<QString>::success(demoText());
    auto* view = new FilesView(rig.env());
    holder->hold(view);
    if (state == FilesState::busy) rig.controller.speech.hold = true;
    if (state != FilesState::idle) view->run(path);
    waitUntil([view, state] { return state == FilesState::busy || !view->working(); });
    if (state == FilesState::failed) {
        // A document after the recording: the red line above the earlier result.
        view->run(QStringLiteral("/recordings/notes.pdf"));
        waitUntil([view] { return !view->working(); });
    }
    return holder;
}

QWidget* models(bool downloading)
{
    auto* holder = new Holder;
    UiRig& rig = *holder->rig;
    rig.install(QStringLiteral("parakeet-v3"));
    rig.install(QStringLiteral("whisper-small"));
    rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
    if (downloading) {
        // A slow server; the pane is shown once 40 % has arrived.
        holder->server = std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.body = QByteArray(10 * 64 * 1024, '\0');
            response.chunkDelayMs = 150;
            return response;
        });
        qputenv("TOVRIN_MODEL_BASE_URL", holder->server->url().toString().toUtf8());
        rig.engine->download(*SpeechModel::find(QStringLiteral("whisper-tiny")));
        rig.engine->download(*SpeechModel::find(QStringLiteral("whisper-large-v3-turbo")));
        SpeechEngine* engine = rig.engine.get();
        waitUntil([engine] { return engine->downloads().value(QStringLiteral("whisper-tiny")) >= 0.4; });
    }
    holder->hold(new ModelsView(rig.env()));
    return holder;
}

const Gallery::Registrar filesIdle("files-idle", [] { return files(FilesState::idle); }, QSize(760, 560));
const Gallery::Registrar filesBusy("files-busy", [] { return files(FilesState::busy); }, QSize(760, 560));
const Gallery::Registrar filesDone("files-done", [] { return files(FilesState::done); }, QSize(760, 560));
// A file named with 105 letters, in a pane as wide as the window's smallest leaves it.
const Gallery::Registrar filesLongName("files-long-name", [] {
    return files(FilesState::done, QStringLiteral("/recordings/interview with the head of the regional water board "
                                                  "about the new reservoir and its dams, part two.m4a"));
}, QSize(650, 560));
const Gallery::Registrar filesFailed("files-failed", [] { return files(FilesState::failed); }, QSize(760, 700));
const Gallery::Registrar modelsInstalled("models-installed", [] { return models(false); }, QSize(900, 1250));
const Gallery::Registrar modelsDownloading("models-downloading", [] { return models(true); }, QSize(900, 1250));
const Gallery::Registrar modelsNarrow("models-narrow", [] { return models(false); }, QSize(420, 2300));

}  // namespace
