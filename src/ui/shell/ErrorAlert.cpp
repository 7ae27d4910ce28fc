/*
 * Keeps at most one warning box in step with the engine's last error. update runs on every error
 * change, and MainWindow also calls it once the window is shown and whenever a sheet opens; each
 * call closes, rewords or creates the box. The m_closing flag tells closes made by update apart
 * from the user's, so only a user's close clears the error, and only a box destroyed from outside
 * asks for a new one.
 */
#include "ui/shell/ErrorAlert.h"

#include "services/speech/SpeechEngine.h"

#include <QMessageBox>
#include <QPushButton>

ErrorAlert::ErrorAlert(SpeechEngine* engine, QWidget* window, std::function<QWidget*()> parentFor)
    : QObject(window), m_engine(engine), m_window(window), m_parentFor(std::move(parentFor))
{
    if (engine) connect(engine, &SpeechEngine::lastErrorChanged, this, &ErrorAlert::update);
}

void ErrorAlert::update()
{
    const std::optional<QString> error = m_engine ? m_engine->lastError() : std::nullopt;
    QWidget* parent = m_parentFor ? m_parentFor() : m_window;
    // A box that stands over the wrong parent is not moved: it is closed here and a new one is
    // built below over the current parent.
    if (m_box && (!error || m_box->parentWidget() != parent)) {
        // Gone, or it must move over a newly opened sheet: close this one quietly.
        m_closing = true;
        m_box->close();
        m_box = nullptr;
        m_closing = false;
    }
    // With no error, or with the main window hidden, nothing is shown; a later call brings the box
    // up.
    if (!error || !m_window->isVisible()) return;
    if (m_box) {
        m_box->setText(*error);
        return;
    }
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Something went wrong"));
    box->setAccessibleName(QStringLiteral("Something went wrong"));
    box->setTextFormat(Qt::PlainText);
    box->setText(*error);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setAccessibleName(QStringLiteral("OK"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] {
        if (!m_closing && m_engine) m_engine->setLastError(std::nullopt);
    });
    // Taken down with the sheet it stood on: come back over the window.
    connect(box, &QObject::destroyed, this, [this] {
        // Queued, so the new box is built after the old one has been destroyed rather than during
        // its destruction.
        if (!m_closing) QMetaObject::invokeMethod(this, &ErrorAlert::update, Qt::QueuedConnection);
    });
    m_box = box;
    box->open();
}
