// Transcription of audio and movie files: the Files pane and "-transcribe".
#include "app/AppState.h"
#include "platform/NativePath.h"
#include "services/system/CompactDuration.h"

#include "services/text/TextProcessor.h"

#include <deque>

// One file's transcription: its pieces are decoded and recognised one after
// another, so any length works with the working set of one piece: the next
// piece is decoded only once the recogniser is done with the current one
// (decoding takes a small part of the time recognition does). A file of one
// piece is recognised in one go.
struct AppState::FileJob {
    QString path;
    bool save = false;
    SpeechModel model;
    std::optional<QString> language;
    QStringList vocabulary;
    std::function<void(Result<TranscriptEntry>)> done;
    std::shared_ptr<FileReading> reading;

    std::deque<FilePiece> ready;  // decoded, waiting for the recogniser
    bool reading_ = false;        // a piece is being decoded
    bool recognising = false;
    bool allRead = false;
    bool finished = false;
    int pieces = 0;
    std::size_t samples = 0;
    QStringList texts;
};

void AppState::setFileProgress(double progress)
{
    if (m_fileProgress == progress) return;
    m_fileProgress = progress;
    emit fileProgressChanged(progress);
}

void AppState::transcribeFile(const QString& path, bool save, std::function<void(Result<TranscriptEntry>)> done)
{
    auto job = std::make_shared<FileJob>();
    job->path = path;
    job->save = save;
    job->model = selectedModel();
    job->language = engineLanguage();
    job->vocabulary = vocabulary();
    job->done = std::move(done);
    job->reading = m_services.decoder->open(path);
    // Loads the model, if it isn't, while the first piece is decoded; the
    // recognition's choice of threads judges the machine from here.
    m_services.speech->load(job->model);
    setFileProgress(0.0);
    pumpFile(job);
}

// Decodes the next piece once the recogniser is free, hands it over, and
// finishes the job once every piece is recognised.
void AppState::pumpFile(const std::shared_ptr<FileJob>& job)
{
    if (job->finished) return;
    QPointer<AppState> self(this);
    if (!job->reading_ && !job->allRead && job->ready.empty() && !job->recognising) {
        job->reading_ = true;
        job->reading->next([self, job](Result<FilePiece> piece) {
            if (!self || job->finished) return;
            job->reading_ = false;
            if (!piece.ok()) return self->failFile(job, piece.error);
            job->allRead = piece.value->last;
            job->ready.push_back(std::move(*piece.value));
            self->pumpFile(job);
        });
        if (job->finished) return;  // the answer may come before next() returns
    }
    if (job->recognising) return;
    if (job->ready.empty()) {
        if (job->allRead && !job->reading_) finishFile(job);
        return;
    }
    FilePiece piece = std::move(job->ready.front());
    job->ready.pop_front();
    // An empty piece after others (the file ended right at a cut) has nothing to say.
    if (piece.samples.empty() && job->pieces > 0) return pumpFile(job);
    ++job->pieces;
    job->samples += piece.samples.size();
    job->recognising = true;
    const double progress = piece.progress;
    m_services.speech->transcribe(std::move(piece.samples), job->model, job->language, job->vocabulary,
                                  [self, job, progress](Result<QString> raw) {
                                      if (!self || job->finished) return;
                                      job->recognising = false;
                                      if (!raw.ok()) return self->failFile(job, raw.error);
                                      const QString text = raw.value->trimmed();
                                      if (!text.isEmpty()) job->texts.append(text);
                                      self->setFileProgress(progress);
                                      self->pumpFile(job);
                                  });
}

void AppState::failFile(const std::shared_ptr<FileJob>& job, const QString& error)
{
    job->finished = true;
    job->ready.clear();
    job->done(Result<TranscriptEntry>::failure(error));
}

void AppState::finishFile(const std::shared_ptr<FileJob>& job)
{
    job->finished = true;
    const QString raw = job->texts.join(u' ');

    // Hesitations, repeats, spoken commands and snippets are left alone in a
    // file; the dictionary and the tidying still apply.
    TextProcessor::Options options;
    options.dictionary = m_services.library->dictionary();
    QPointer<AppState> self(this);
    m_services.cleaner->clean(raw, options, [self, job, raw](const QString& text) {
        if (self) self->storeFile(job, raw, text);
    });
}

void AppState::storeFile(const std::shared_ptr<FileJob>& job, const QString& raw, const QString& text)
{
    TranscriptEntry entry;
    entry.date = m_services.clock->now();
    entry.text = text;
    entry.rawText = raw;
    entry.duration = double(job->samples) / 16000.0;
    entry.appName = NativePath::display(job->path.section(u'/', -1));
    entry.modeName = QStringLiteral("File");
    entry.modelName = job->model.name;
    entry.source = TranscriptEntry::Source::file;
    setFileProgress(1.0);
    if (job->save) m_services.library->add(entry, m_services.settings->retention());
    job->done(Result<TranscriptEntry>::success(entry));
}

void AppState::runHeadless(const QString& path)
{
    const SpeechModel model = selectedModel();
    const QString absolute = NativePath::absolute(path);
    QPointer<AppState> self(this);
    auto transcribe = [self, model, absolute] {
        if (!self) return;
        const double startedAt = self->m_services.clock->monotonic();
        // The model loads while the file is decoded; the recognition joins that load.
        self->m_services.speech->load(model);
        self->transcribeFile(absolute, false, [self, model, startedAt](Result<TranscriptEntry> result) {
            if (!self) return;
            const HeadlessOutput& out = self->m_headless;
            if (!result.ok()) {
                out.printLine(QStringLiteral("FAILED: ") + result.error + u' ' + self->m_services.speech->lastError());
                return out.exit(1);
            }
            const double took = self->m_services.clock->monotonic() - startedAt;
            out.printLine(QStringLiteral("TRANSCRIPT: ") + result.value->text);
            // QString::number ignores the locale: "2.41", never "2,41".
            out.printLine(QStringLiteral("MODEL: ") + model.name + QStringLiteral(", audio ") +
                          compactDuration(result.value->duration) + QStringLiteral(", took ") +
                          QString::number(took, 'f', 2) + u's');
            out.exit(0);
        });
    };
    if (m_services.speech->isInstalled(model.id)) {
        transcribe();
    } else {
        m_services.speech->download(model, transcribe);
    }
}
