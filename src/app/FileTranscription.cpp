// Transcription of audio and movie files: the Files pane and "-transcribe".
#include "app/AppState.h"
#include "services/system/CompactDuration.h"

#include "services/text/TextProcessor.h"

#include <QFileInfo>

void AppState::transcribeFile(const QString& path, bool save, std::function<void(Result<TranscriptEntry>)> done)
{
    const SpeechModel model = selectedModel();
    QPointer<AppState> self(this);
    m_services.decoder->decode(path, [self, path, save, model, done](Result<Samples> decoded) {
        if (!self) return;
        if (!decoded.ok()) return done(Result<TranscriptEntry>::failure(decoded.error));
        const double duration = double(decoded.value->size()) / 16000.0;
        self->m_services.speech->transcribe(
            std::move(*decoded.value), model, self->engineLanguage(), self->vocabulary(),
            [self, path, save, model, duration, done](Result<QString> raw) {
                if (!self) return;
                if (!raw.ok()) return done(Result<TranscriptEntry>::failure(raw.error));

                // Hesitations, repeats, spoken commands and snippets are left
                // alone in a file; the dictionary and the tidying still apply.
                TextProcessor::Options options;
                options.dictionary = self->m_services.library->dictionary();

                TranscriptEntry entry;
                entry.date = self->m_services.clock->now();
                entry.text = TextProcessor::process(*raw.value, options);
                entry.rawText = *raw.value;
                entry.duration = duration;
                entry.appName = QFileInfo(path).fileName();
                entry.modeName = QStringLiteral("File");
                entry.modelName = model.name;
                entry.source = TranscriptEntry::Source::file;
                if (save) self->m_services.library->add(entry, self->m_services.settings->retention());
                done(Result<TranscriptEntry>::success(entry));
            });
    });
}

void AppState::runHeadless(const QString& path)
{
    const SpeechModel model = selectedModel();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QPointer<AppState> self(this);
    auto transcribe = [self, model, absolute] {
        if (!self) return;
        const double startedAt = self->m_services.clock->monotonic();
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
