/*
 * The Files page lets the user transcribe one file at a time, copy the result or save it. A
 * dropped file and a file picked in the dialog both go to run. run stores the displayed name in
 * m_working, clears the last error and asks AppState to transcribe. Its callback stores either the
 * result or the error, clears m_working and calls refresh. refresh builds every visible part from
 * m_working, m_error and m_result, plus whether the chosen model is installed. pick and save do
 * nothing while m_dialog is set, so only one of their dialogs opens at a time.
 */
#include "ui/files/FilesView.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "model/store/AtomicSave.h"
#include "platform/NativePath.h"
#include "services/audio/AudioFormats.h"
#include "services/speech/SpeechEngine.h"
#include "services/system/CompactDuration.h"
#include "ui/files/DropZone.h"
#include "ui/kit/Card.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Label.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// A fixed red, used for both the error text and its symbol, rather than a Theme colour.
const QColor& systemRed()
{
    static const QColor red(255, 59, 48);
    return red;
}

// A symbol and a line of text beside it.
QWidget* symbolLine(const QString& symbol, Label* text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new SymbolView(symbol, 13, line);
    // Screen readers hear the symbol's name string.
    icon->setAccessibleName(symbol);
    // Top alignment keeps the icon beside the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    // Moves the label into the line widget, so it is owned and laid out there.
    text->setParent(line);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return line;
}

}  // namespace

FilesView::FilesView(const UiEnvironment& env, QWidget* parent)
    : Page(QStringLiteral("Files"), QStringLiteral("Turn recordings, voice memos and videos into text, on this computer."),
           parent),
      m_env(env)
{
    setAccessibleName(QStringLiteral("Files"));

    m_dropZone = new DropZone(block());
    // Drops and the dialog both end in run, which ignores a second file while one is running.
    connect(m_dropZone, &DropZone::fileDropped, this, &FilesView::run);
    connect(m_dropZone, &DropZone::chooseRequested, this, &FilesView::pick);
    addContent(m_dropZone);

    auto* noticeText = new Label(QStringLiteral("Download a speech model in Models first."), Theme::body(),
                                 Theme::Tone::secondary);
    m_notice = symbolLine(QStringLiteral("exclamationmark.triangle"), noticeText, block());
    // Gets the SymbolView that symbolLine created for this line, so its tone can be changed after
    // construction.
    m_notice->findChild<SymbolView*>()->setTone(Theme::Tone::secondary);
    addContent(m_notice);

    m_errorLabel = new Label(QString(), Theme::body(), Theme::Tone::primary);
    m_errorLabel->setColor(systemRed());
    m_errorRow = symbolLine(QStringLiteral("xmark.octagon"), m_errorLabel, block());
    m_errorRow->findChild<SymbolView*>()->setColor(systemRed());
    addContent(m_errorRow);

    addContent(buildResultCard());
    column()->addStretch(1);

    // Each connection is made only when that part of the environment exists. Installing a model or
    // choosing another one re-evaluates the missing-model notice.
    if (m_env.engine) connect(m_env.engine, &SpeechEngine::installedChanged, this, &FilesView::refresh);
    if (m_env.prefs) connect(m_env.prefs, &Preferences::modelIDChanged, this, &FilesView::refresh);
    if (m_env.state)
        connect(m_env.state, &AppState::fileProgressChanged, this, [this](double progress) {
            // Progress that arrives while no file of this pane is running is ignored, so the bar
            // stays still after a run ends.
            if (m_working) m_dropZone->setProgress(progress);
        });
    // Sets the first state: idle zone, with no error and no result card.
    refresh();
}

QWidget* FilesView::buildResultCard()
{
    m_resultCard = new Card(false, 16, block());
    m_resultCard->setAccessibleName(QStringLiteral("Transcript"));
    m_resultCard->column()->setSpacing(10);

    auto* header = new QHBoxLayout;
    // The file's name, of any length: one line, cut with "…", so the buttons beside it stay in the window.
    m_resultTitle = new FittedLabel({}, SectionTitle::titleFont(), Theme::Tone::secondary, m_resultCard);
    m_resultTitle->setMaximumLines(1);
    // The placeholder title until a result brings a name.
    setResultTitle(QStringLiteral("Transcript"));
    m_summary = new Label(QString(), Theme::caption(), Theme::Tone::secondary, m_resultCard);
    auto* copyButton = new QPushButton(QStringLiteral("Copy"), m_resultCard);
    copyButton->setAccessibleName(QStringLiteral("Copy"));
    copyButton->setAutoDefault(false);
    connect(copyButton, &QPushButton::clicked, this, &FilesView::copy);
    auto* saveButton = new QPushButton(QStringLiteral("Save…"), m_resultCard);
    saveButton->setAccessibleName(QStringLiteral("Save…"));
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &FilesView::save);
    // The stretch makes the title take the spare width, which keeps the summary and buttons at
    // their own size.
    header->addWidget(m_resultTitle, 1);
    header->addWidget(m_summary);
    header->addWidget(copyButton);
    header->addWidget(saveButton);
    m_resultCard->column()->addLayout(header);

    m_text = new Label(QString(), Theme::body(), Theme::Tone::primary, m_resultCard);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can be selected and copied but not edited.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_resultCard->column()->addWidget(m_text);
    return m_resultCard;
}

void FilesView::setResultTitle(const QString& title)
{
    // The title is shown in upper case, while its accessible name keeps the original case.
    m_resultTitle->setText(title.toUpper());
    m_resultTitle->setAccessibleName(title);
}

void FilesView::refresh()
{
    // The notice appears only when both engine and preferences exist and the chosen model ID is
    // not among the installed ones.
    const bool modelMissing = m_env.engine && m_env.prefs && !m_env.engine->installed().contains(m_env.prefs->modelID());
    m_notice->setVisible(modelMissing);

    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorRow->setVisible(m_error.has_value());

    // An empty name puts the zone back to its invitation.
    m_dropZone->setWorking(m_working.value_or(QString()));

    m_resultCard->setVisible(m_result.has_value());
    if (m_result) {
        setResultTitle(m_result->appName.value_or(QStringLiteral("Transcript")));
        // For example: "120 words · <compact duration> · <model name>".
        m_summary->setText(QString::number(m_result->wordCount()) + QStringLiteral(" words · ") +
                           compactDuration(m_result->duration) + QStringLiteral(" · ") + m_result->modelName);
        m_text->setText(m_result->text);
    }
}

void FilesView::run(const QString& path)
{
    // No queue: a call during a run, or with no AppState, drops the path.
    if (m_working || !m_env.state) return;
    // Takes the last '/' segment, so "/a/b/talk.m4a" shows as "talk.m4a".
    m_working = NativePath::display(path.section(u'/', -1));
    // The old error goes, but the old result stays shown until a new one replaces it.
    m_error.reset();
    refresh();
    // The QPointer becomes null if this view is destroyed before the callback runs.
    QPointer<FilesView> self(this);
    m_env.state->transcribeFile(path, true, [self](Result<TranscriptEntry> outcome) {
        if (!self) return;  // the pane was closed; the controller has stored the entry
        // A failure keeps the previous result on screen and shows the error above it.
        if (outcome.ok()) self->m_result = *outcome.value;
        else self->m_error = outcome.error;
        self->m_working.reset();
        self->refresh();
    });
}

QStringList FilesView::audioVideoPatterns()
{
    // What the decoder reads, by file name: a playlist it would refuse is not offered.
    QStringList patterns;
    for (const char* extension : AudioFormats::fileExtensions) patterns += QStringLiteral("*.") + QLatin1String(extension);
    // Sorted, so the filter reads alphabetically, e.g. "*.flac *.m4a …".
    patterns.sort();
    return patterns;
}

void FilesView::pick()
{
    if (m_dialog) return;
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose file"),
                                   QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->setAccessibleName(QStringLiteral("Choose file"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Audio and video files (%1)").arg(audioVideoPatterns().join(u' ')));
    dialog->setWindowModality(Qt::WindowModal);
    // open() does not block, and the dialog deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FilesView> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        // An empty selection starts nothing.
        if (self && !path.isEmpty()) self->run(path);
    });
    m_dialog = dialog;
    dialog->open();
}

QString FilesView::suggestedFileName(const std::optional<QString>& appName)
{
    QString name = appName.value_or(QStringLiteral("Transcript"));
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last extension is dropped: "notes.v2.mp3" becomes "notes.v2.txt". A leading dot (dot ==
    // 0) is kept, so ".memo" becomes ".memo.txt", and "Memo" becomes "Memo.txt".
    if (dot > 0) name.truncate(dot);
    return name + QStringLiteral(".txt");
}

void FilesView::save()
{
    // Does nothing with no result or while another dialog is open.
    if (!m_result || m_dialog) return;
    auto* dialog = new QFileDialog(window(), QStringLiteral("Save transcript"));
    dialog->setAccessibleName(QStringLiteral("Save transcript"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({QStringLiteral("text/plain")});
    // Appended when the typed name has no suffix.
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedFileName(m_result->appName));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString text = m_result->text;
    QPointer<FilesView> self(this);
    // The transcript shown when Save… was pressed, even if another one
    // arrives while the dialog is open.
    connect(dialog, &QFileDialog::fileSelected, this, [self, text](const QString& path) {
        if (self && !path.isEmpty()) self->write(path, text);
    });
    m_dialog = dialog;
    dialog->open();
}

bool FilesView::saveTo(const QString& path)
{
    // Returns false without a result, and shows nothing in that case.
    return m_result && write(path, m_result->text);
}

bool FilesView::write(const QString& path, const QString& text)
{
    QString error;
    // The text is written as UTF-8. On success there is no alert.
    if (AtomicSave::replace(path, text.toUtf8(), &error)) return true;
    qWarning("Tovrin: couldn't save the transcript: %s", qPrintable(error));
    // The error names the path, which is the user's text: all of it plain.
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't save the transcript"), QString(),
                                  QMessageBox::Ok, window());
    // Plain text, so a path containing markup is shown exactly as it is.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(QStringLiteral("Couldn't save the transcript.\n\n") + error);
    alert->setAccessibleName(QStringLiteral("Couldn't save the transcript"));
    alert->button(QMessageBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
    // Returns false as soon as the alert opens, not when the user dismisses it.
    return false;
}

void FilesView::copy()
{
    if (!m_result) return;
    auto* data = new QMimeData;
    data->setText(m_result->text);
    // QClipboard takes ownership of the QMimeData, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}
