#include "ui/shell/MainWindow.h"

#include "app/Preferences.h"
#include "platform/TaskbarEntry.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/PaneFactory.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/Sidebar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(const UiEnvironment& env, FirstRunSheet::GuideFactory guide, QWidget* parent)
    : QMainWindow(parent), m_env(env), m_sidebar(new Sidebar(env)), m_detail(new QWidget)
{
    setWindowTitle(QStringLiteral("Tovrin"));
    setAccessibleName(QStringLiteral("Tovrin"));
    setMinimumSize(860, 580);
    resize(1040, 700);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setMaximumWidth(240);
    m_detail->setAccessibleName(QStringLiteral("Detail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 830});
    setCentralWidget(split);
    buildMenu();

    if (!guide) guide = [env](QWidget* parent) { return createOnboardingView(env, parent); };
    m_sheet = new FirstRunSheet(env, this, std::move(guide));
    m_alert = new ErrorAlert(env.engine, this, [this]() -> QWidget* {
        QDialog* sheet = m_sheet->dialog();
        return sheet && sheet->isVisible() ? static_cast<QWidget*>(sheet) : this;
    });
    // A sheet that opens while the alert shows goes under it.
    connect(m_sheet, &FirstRunSheet::shown, m_alert, &ErrorAlert::update);

    connect(m_sidebar, &Sidebar::chosen, this, [this](std::optional<Pane> pane) { setSection(pane); });
    if (env.prefs) connect(env.prefs, &Preferences::hideDockIconChanged, this, &MainWindow::applyTaskbarHint);

    m_section = env.prefs ? firstPane(env.prefs->settings()) : Pane::home;
    m_sidebar->select(m_section);
    showPane();
}

Pane MainWindow::firstPane(const QSettings& settings)
{
    const QVariant stored = settings.value(QStringLiteral("pane"));
    if (stored.typeId() != QMetaType::QString) return Pane::home;
    return Panes::fromRawValue(stored.toString()).value_or(Pane::home);
}

void MainWindow::setSection(std::optional<Pane> pane)
{
    if (pane == m_section) return;
    const Pane before = shownPane();
    m_section = pane;
    if (m_sidebar->selected() != pane) m_sidebar->select(pane);
    if (shownPane() != before) showPane();
    emit sectionChanged();
}

void MainWindow::showPane()
{
    // The pane left goes with everything typed into it; the new one starts afresh.
    if (m_paneView) {
        m_paneView->hide();
        m_paneView->deleteLater();
    }
    // Later, so a pane may switch from inside one of its own handlers.
    auto go = [this](Pane pane) {
        QMetaObject::invokeMethod(this, [this, pane] { setSection(pane); }, Qt::QueuedConnection);
    };
    m_paneView = createPaneView(shownPane(), m_env, go, m_detail);
    m_detail->layout()->addWidget(m_paneView);
    m_paneView->show();
}

void MainWindow::buildMenu()
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Tovrin"));
    menu->menuAction()->setObjectName(QStringLiteral("applicationMenu"));
    QAction* check = menu->addAction(QStringLiteral("Check for Updates…"));
    check->setEnabled(ShellCommands::canCheckForUpdates(m_env));
    connect(check, &QAction::triggered, this, [this] { ShellCommands::checkForUpdates(m_env); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Tovrin"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
}

void MainWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    applyTaskbarHint();
}

void MainWindow::applyTaskbarHint()
{
    if (!isVisible()) return;
    const bool hidden = m_trayAvailable && m_env.prefs && m_env.prefs->hideDockIcon();
    TaskbarEntry::setShown(winId(), !hidden);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once the window is mapped: the hint, then the sheet and the alert over it.
    QTimer::singleShot(0, this, [this] {
        applyTaskbarHint();
        m_sheet->update();
        m_alert->update();
    });
}
