/*
 * Shows the onboarding guide in a window-modal dialog while onboarding is due and the window is
 * visible, and closes it once onboarding is no longer due. update runs on every change of the
 * onboarded setting. The dialog's finished handler sets that setting to true, which in turn calls
 * update again. The guide comes from the factory, and a factory that returns nothing means no
 * sheet.
 */
#include "ui/shell/FirstRunSheet.h"

#include "app/AppState.h"
#include "app/Preferences.h"

#include <QDialog>
#include <QVBoxLayout>

FirstRunSheet::FirstRunSheet(const UiEnvironment& env, QWidget* window, GuideFactory guide)
    : QObject(window), m_env(env), m_window(window), m_guide(std::move(guide))
{
    if (env.prefs) connect(env.prefs, &Preferences::onboardedChanged, this, &FirstRunSheet::update);
}

bool FirstRunSheet::isDue() const
{
    const bool demo = m_env.state && m_env.state->demo();
    return m_env.prefs && !m_env.prefs->onboarded() && !demo;
}

void FirstRunSheet::update()
{
    if (!isDue()) {
        if (m_dialog) m_dialog->close();
        return;
    }
    // A call made while a sheet is already up opens no second one; over a hidden window, the sheet
    // waits for a later update.
    if (!m_dialog && m_window->isVisible()) open();
}

void FirstRunSheet::open()
{
    auto* dialog = new QDialog(m_window);
    QWidget* guide = m_guide ? m_guide(dialog) : nullptr;
    if (!guide) {
        // Without a guide, the empty dialog is dropped and m_dialog stays unset, so a later update
        // tries again.
        delete dialog;
        return;
    }
    dialog->setWindowTitle(QStringLiteral("Tovrin"));
    dialog->setAccessibleName(QStringLiteral("Welcome guide"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet is exactly as large as its guide.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(guide);
    // finished() is connected by name only when the guide's class declares it; other guides are
    // closed by Escape or by the window.
    if (guide->metaObject()->indexOfSignal("finished()") >= 0)
        connect(guide, SIGNAL(finished()), dialog, SLOT(accept()));
    // Whatever closed it, the guide has been seen.
    connect(dialog, &QDialog::finished, this, [this] {
        if (m_env.prefs) m_env.prefs->setOnboarded(true);
    });
    m_dialog = dialog;
    dialog->open();
    emit shown();
}
