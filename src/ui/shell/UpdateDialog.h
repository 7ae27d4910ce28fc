#pragma once

#include "app/UpdateFeed.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Updater;

// What the update check found, in one small window: the progress of a check
// the user asked for, a newer version with its notes and a button that opens
// its download page in the browser, or the up-to-date and failure messages.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(QWidget* parent = nullptr);

    void showChecking();
    void showUpdate(const UpdateRelease& release, const QString& currentVersion);
    void showUpToDate(const QString& currentVersion);
    void showFailure(const QString& message);

    // Shows the updater's findings in one dialog, made when first needed and
    // reused; its Cancel stops a running check.
    static void attach(Updater& updater, QWidget* parent = nullptr);

signals:
    void cancelRequested();

private:
    void present(const QString& heading, const QString& detail);
    void openDownloadPage();

    QLabel* m_heading;
    QLabel* m_detail;
    QLabel* m_notesTitle;
    QPlainTextEdit* m_notes;
    QPushButton* m_download;
    QPushButton* m_dismiss;
    QUrl m_page;
    bool m_checking = false;
};
