#pragma once

#include "model/Mode.h"

#include <QDialog>

class FittedLabel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The window-modal editor of one custom mode. Edits stay in the editor's copy
// until "Save", which emits saved() with it; "Delete" emits deleteRequested();
// both then close the editor, as "Cancel" and Escape do without a signal.
// Return saves (when the name is not blank); it never deletes.
class ModeEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleLines = 2;  // the title (the name) shows at most this many lines

    explicit ModeEditor(const Mode& mode, QWidget* parent = nullptr);

    // The mode as edited so far.
    const Mode& mode() const { return m_mode; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* summaryField() const { return m_summary; }
    QPlainTextEdit* promptField() const { return m_prompt; }
    QCheckBox* fillersToggle() const { return m_fillers; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }
    FittedLabel* title() const { return m_title; }

    // A name is blank when it holds nothing but white space other than line
    // breaks (spaces, tabs, no-break and ideographic spaces and the like).
    static bool isBlankName(const QString& name);

signals:
    void saved(const Mode& mode);
    void deleteRequested();

private:
    void updateTitle();

    Mode m_mode;
    FittedLabel* m_title;
    QLineEdit* m_name;
    QLineEdit* m_summary;
    QPlainTextEdit* m_prompt;
    QCheckBox* m_fillers;
    QPushButton* m_delete;
    QPushButton* m_cancel;
    QPushButton* m_save;
};
