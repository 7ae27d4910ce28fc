#pragma once

#include "ui/history/HistoryExport.h"
#include "ui/history/HistorySearch.h"
#include "ui/kit/Page.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <optional>
#include <QTimeZone>

class EmptyState;
class HistoryDelegate;
class HistoryIndex;
class HistoryModel;
class Library;
#include <QFileDialog>
class QLineEdit;
class QListView;
class QMenu;
#include <QMessageBox>
class QToolButton;
struct UiEnvironment;

// The History pane: every stored dictation and file transcription, newest
// first, grouped by calendar day, narrowed by a search over the text and the
// application name. A row's context menu copies the original transcript or
// deletes the entry; the menu at the title exports the whole history as
// Markdown or JSON or clears it after a confirmation.
//
// The day list is one list view over a flat model, so a long history opens
// at once and scrolls smoothly; a change keeps the rows in view where they were.
class HistoryView : public Page {
    Q_OBJECT
public:
    HistoryView(const UiEnvironment& env, QWidget* parent = nullptr);
    ~HistoryView() override;

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    HistoryModel* model() const { return m_model; }
    HistoryDelegate* delegate() const { return m_delegate; }
    EmptyState* emptyState() const { return m_empty; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    // The dialogs while they are open (for tests).
    QMessageBox* clearDialog() const { return m_clearDialog; }
    QFileDialog* saveDialog() const { return m_saveDialog; }
    QMessageBox* errorAlert() const { return m_errorAlert; }

    // Days are taken in this zone (the system's unless a test sets one).
    void setTimeZone(const QTimeZone& zone);

    // The row's context menu, built for the entry at `row` of the model.
    QMenu* contextMenu(int row);
    void copyOriginal(int row);
    void deleteEntry(int row);
    void askToClear();
    // Asks for a file in a save dialog, then writes the history there.
    void exportHistory(HistoryExport::Format format);
    // Writes the whole history to `path`; on failure the file stays as it was
    // and an alert tells why. True when written.
    bool exportTo(HistoryExport::Format format, const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void historyChanged();
    void refresh();
    void showRows(const QList<TranscriptEntry>& history, const QList<int>& shown);
    void fitList();
    bool listViewportEvent(QEvent* event);
    void showError(const QString& description);

    Library* m_library;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    // The caseless forms of the history, kept by the library across visits; never waited for.
    HistoryIndex* m_index = nullptr;
    QList<QDate> m_days;  // the calendar day of each entry, in order
    struct LastSearch {
        QString wanted;    // caseless
        QList<int> shown;  // positions in the history
    };
    std::optional<LastSearch> m_lastSearch;  // until the history changes
    bool m_forwarding = false;  // a press on a text goes on to its editor until released
    QLineEdit* m_search;
    EmptyState* m_empty;
    QListView* m_list;
    HistoryModel* m_model;
    HistoryDelegate* m_delegate;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QPointer<QMessageBox> m_clearDialog;
    QPointer<QFileDialog> m_saveDialog;
    QPointer<QMessageBox> m_errorAlert;
};
