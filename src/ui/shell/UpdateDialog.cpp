/*
 * Shows the progress and outcome of an update check in one dialog with four states: checking,
 * update available, up to date and failed. Each state's show method first calls present() to reset
 * the heading, detail, notes, link and default buttons, then adds its own parts. attach() routes
 * an Updater's signals to these methods through a single shared dialog that is created on demand
 * and deleted on close. Closing or cancelling while a check runs emits cancelRequested, which
 * attach connects to the updater's cancelCheck.
 */
#include "ui/shell/UpdateDialog.h"

#include "app/Updater.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps markup in a heading or message from being rendered; the text can be
    // selected but not edited.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void setText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
    // An empty text hides the label, so states without a detail show only the heading.
    label->setVisible(!text.isEmpty());
}

void setText(QPushButton* button, const QString& text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

}  // namespace

UpdateDialog::UpdateDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Tovrin Updates"));
    setAccessibleName(tr("Tovrin Updates"));
    setMinimumWidth(420);

    m_heading = plainLabel(this);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(17);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_detail = plainLabel(this);

    m_notesTitle = plainLabel(this);
    setText(m_notesTitle, tr("What's new"));
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    m_notes->setAccessibleName(tr("Release notes"));
    m_notes->setMinimumHeight(140);

    m_download = new QPushButton(this);
    setText(m_download, tr("Open Download Page"));
    m_dismiss = new QPushButton(this);
    connect(m_download, &QPushButton::clicked, this, &UpdateDialog::openDownloadPage);
    connect(m_dismiss, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_download);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_detail);
    layout->addSpacing(6);
    layout->addWidget(m_notesTitle);
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);

    // rejected comes from the dismiss button and from closing the dialog; only a running check
    // asks to cancel, and the flag clears either way.
    connect(this, &QDialog::rejected, this, [this] {
        if (m_checking) emit cancelRequested();
        m_checking = false;
    });
    showChecking();
}

void UpdateDialog::showChecking()
{
    m_checking = true;
    present(tr("Checking for updates…"), {});
    setText(m_dismiss, tr("Cancel"));
}

void UpdateDialog::showUpdate(const UpdateRelease& release, const QString& currentVersion)
{
    m_checking = false;
    present(tr("A new version of Tovrin is available"),
            tr("Tovrin %1 is out; you have %2.").arg(release.version, currentVersion));
    // Only an address that UpdateFeed::isSecureAddress accepts is kept; otherwise m_page stays
    // empty and the download button stays hidden.
    m_page = UpdateFeed::isSecureAddress(release.downloadPage) ? release.downloadPage : QUrl();
    m_notes->setPlainText(release.notes);
    m_notesTitle->setVisible(!release.notes.isEmpty());
    m_notes->setVisible(!release.notes.isEmpty());
    // present() has already cleared the notes, link and buttons, so only what this release carries
    // is shown again.
    m_download->setVisible(m_page.isValid());
    m_download->setDefault(true);
    m_download->setFocus();
    setText(m_dismiss, tr("Not now"));
}

void UpdateDialog::showUpToDate(const QString& currentVersion)
{
    m_checking = false;
    present(tr("You're up to date"), tr("Tovrin %1 is the newest version.").arg(currentVersion));
    setText(m_dismiss, tr("OK"));
    m_dismiss->setDefault(true);
}

void UpdateDialog::showFailure(const QString& message)
{
    m_checking = false;
    present(tr("Couldn't check for updates"), message);
    setText(m_dismiss, tr("OK"));
    m_dismiss->setDefault(true);
}

void UpdateDialog::present(const QString& heading, const QString& detail)
{
    setText(m_heading, heading);
    setText(m_detail, detail);
    m_notesTitle->hide();
    m_notes->hide();
    m_notes->clear();
    m_download->hide();
    m_download->setDefault(false);
    m_dismiss->setDefault(false);
    m_page = QUrl();
    adjustSize();
}

void UpdateDialog::openDownloadPage()
{
    // Accepts the dialog even when no browser opened the page, after logging a warning.
    if (m_page.isValid() && !QDesktopServices::openUrl(m_page))
        qWarning("Tovrin: no browser could open the download page");
    accept();
}

void UpdateDialog::attach(Updater& updater, QWidget* parent)
{
    // The shared QPointer is the one slot all four handlers read; it becomes null when
    // WA_DeleteOnClose deletes the closed dialog, so the next signal builds a new one.
    auto dialog = std::make_shared<QPointer<UpdateDialog>>();
    Updater* source = &updater;
    // Held as a QPointer so that a destroyed parent yields a dialog with no parent.
    const QPointer<QWidget> owner(parent);
    // The one dialog, brought to the front; made again after it was closed.
    auto front = [dialog, source, owner]() -> UpdateDialog* {
        if (!*dialog) {
            *dialog = new UpdateDialog(owner);
            (*dialog)->setAttribute(Qt::WA_DeleteOnClose);
            connect(*dialog, &UpdateDialog::cancelRequested, source, &Updater::cancelCheck);
        }
        UpdateDialog* shown = *dialog;
        shown->show();
        shown->raise();
        shown->activateWindow();
        return shown;
    };
    // The handlers use the updater as their context, so they stay connected for its lifetime;
    // every signal, a failure included, brings the dialog to the front.
    connect(source, &Updater::checkStarted, source, [front] { front()->showChecking(); });
    connect(source, &Updater::updateAvailable, source, [front, source](const UpdateRelease& release) {
        front()->showUpdate(release, source->currentVersion());
    });
    connect(source, &Updater::upToDate, source, [front](const QString& version) { front()->showUpToDate(version); });
    connect(source, &Updater::checkFailed, source, [front](const QString& message) { front()->showFailure(message); });
}
