/*
 * Shows the sidebar's status line with its coloured dot and a hint line, both rebuilt by refresh()
 * from the shared objects. The constructor lays out the widgets, connects the change signals of
 * the state, engine and preferences to refresh, and calls it once so the footer is filled before
 * any signal arrives. A shared object that is absent gets no connections.
 */
#include "ui/shell/SidebarFooter.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "services/speech/SpeechEngine.h"
#include "ui/shell/ShellStatus.h"
#include "ui/shell/StatusDot.h"
#include "ui/shell/X11SessionNote.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SidebarFooter::SidebarFooter(const UiEnvironment& env, QWidget* parent)
    : QWidget(parent), m_env(env), m_dot(new StatusDot(7, this)), m_status(new Label(QString(), Theme::caption(), Theme::Tone::secondary, this)), m_key(nullptr)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    // An ignored width lets a long status text be cut off instead of widening the sidebar.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(statusRow);

    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(4);
    m_hold = new Label(QStringLiteral("Hold"), Theme::caption(), Theme::Tone::secondary, this);
    m_key = new KeyCap(QString(), this);
    m_key->setScale(0.85);
    hintRow->addWidget(m_hold, 0, Qt::AlignVCenter);
    hintRow->addWidget(m_key, 0, Qt::AlignVCenter);
    hintRow->addStretch(1);
    column->addLayout(hintRow);
    // A Wayland session lets no program watch the key: the hint points to the record button.
    m_buttonHint = new Label(X11SessionNote::useTheRecordButton, Theme::caption(), Theme::Tone::secondary, this);
    m_buttonHint->setWordWrap(true);
    m_buttonHint->setAccessibleName(X11SessionNote::useTheRecordButton);
    column->addWidget(m_buttonHint);

    if (env.state) {
        connect(env.state, &AppState::phaseChanged, this, &SidebarFooter::refresh);
        connect(env.state, &AppState::micGrantedChanged, this, &SidebarFooter::refresh);
        connect(env.state, &AppState::accessibilityGrantedChanged, this, &SidebarFooter::refresh);
    }
    if (env.engine) {
        connect(env.engine, &SpeechEngine::loadStateChanged, this, &SidebarFooter::refresh);
        connect(env.engine, &SpeechEngine::installedChanged, this, &SidebarFooter::refresh);
    }
    if (env.prefs) {
        connect(env.prefs, &Preferences::modelIDChanged, this, &SidebarFooter::refresh);
        connect(env.prefs, &Preferences::hotkeyChanged, this, &SidebarFooter::refresh);
    }
    refresh();
}

QString SidebarFooter::statusText() const
{
    return m_status->text();
}

StatusTone SidebarFooter::statusTone() const
{
    return m_dot->tone();
}

QString SidebarFooter::keyText() const
{
    return m_key->text();
}

QString SidebarFooter::hintText() const
{
    // isVisibleTo judges visibility relative to this widget, so the answer matches refresh()'s
    // choice even before the window is shown. Otherwise it joins the pieces: "Hold", a space, then
    // the key label.
    return m_buttonHint->isVisibleTo(this) ? m_buttonHint->text() : m_hold->text() + QLatin1Char(' ') + m_key->text();
}

void SidebarFooter::refresh()
{
    // A copy with the library cleared keeps StatusInputs::of from reading the day's stats, which
    // the sidebar line never uses.
    UiEnvironment env = m_env;
    env.library = nullptr;  // the day's words are not shown here
    const StatusLine line = ShellStatus::sidebar(StatusInputs::of(env));
    m_status->setText(line.text);
    m_status->setAccessibleName(line.text);
    // A shortened line keeps its whole sentence under the pointer and for screen readers.
    m_status->setToolTip(line.detail);
    m_status->setAccessibleDescription(line.detail);
    m_dot->setTone(line.tone);
    // Without preferences the key cap is empty and its accessible name reads "Hold ".
    const QString key = m_env.prefs ? keyLabel(m_env.prefs->hotkey()) : QString();
    m_key->setText(key);
    m_key->setAccessibleName(QStringLiteral("Hold ") + key);
    const bool wayland = m_env.state && m_env.state->waylandSession();
    // The key pair and the button hint are exclusive: exactly one of them shows.
    m_hold->setVisible(!wayland);
    m_key->setVisible(!wayland);
    m_buttonHint->setVisible(wayland);
}
