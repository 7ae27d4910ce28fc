#pragma once

#include "model/TranscriptEntry.h"
#include "ui/kit/Page.h"
#include "ui/shell/UiEnvironment.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <optional>

class Card;
class DropZone;
class FittedLabel;
class Label;
class QPushButton;

// The Files pane: one audio or movie file at a time, dropped on the zone or
// chosen in a file dialog, transcribed through the controller (which also
// stores it in the history); then the transcript with a summary, Copy and
// Save…. A failure shows as a red line. Everything it shows lives only as long
// as the pane: a transcription still running when the pane closes ends inside
// the controller and its entry reaches the history all the same.
class FilesView : public Page {
    Q_OBJECT
public:
    explicit FilesView(const UiEnvironment& env, QWidget* parent = nullptr);

    // Transcribes the file; ignored while one started here is running.
    void run(const QString& path);

    std::optional<QString> working() const { return m_working; }
    std::optional<TranscriptEntry> result() const { return m_result; }
    std::optional<QString> error() const { return m_error; }

    DropZone* dropZone() const { return m_dropZone; }
    FittedLabel* resultTitle() const { return m_resultTitle; }
    // The open file or save dialog, or the save failure's alert, while shown.
    QFileDialog* fileDialog() const { return m_dialog; }
    QMessageBox* alert() const { return m_alert; }

    // Opens the file dialog to choose a file (audio and video files only).
    void pick();
    // Opens the save dialog for the shown transcript.
    void save();
    // Writes the shown transcript to `path` as UTF-8; a failure is shown in an alert.
    bool saveTo(const QString& path);
    // Puts the shown transcript on the clipboard.
    void copy();

    // The save dialog's file name: the file's name with its last extension
    // replaced by ".txt" ("Transcript.txt" without a name).
    static QString suggestedFileName(const std::optional<QString>& appName);
    // The file name patterns of every audio and video type the system knows.
    static QStringList audioVideoPatterns();

private:
    void refresh();
    QWidget* buildResultCard();
    void setResultTitle(const QString& title);
    bool write(const QString& path, const QString& text);

    UiEnvironment m_env;
    std::optional<QString> m_working;
    std::optional<TranscriptEntry> m_result;
    std::optional<QString> m_error;

    DropZone* m_dropZone = nullptr;
    QWidget* m_notice = nullptr;
    QWidget* m_errorRow = nullptr;
    Label* m_errorLabel = nullptr;
    Card* m_resultCard = nullptr;
    FittedLabel* m_resultTitle = nullptr;
    Label* m_summary = nullptr;
    Label* m_text = nullptr;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_alert;
};
