#include "ui/shell/ShellApplication.h"

#include "app/AppRuntime.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/UpdateDialog.h"

#include "model/store/Library.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QIcon>
#include <QTimer>

namespace {

// Runs `then` once `widget` has been painted and no paint has followed for a moment: under a
// window manager that frames the window, the paint that reaches the screen is often the second.
class AfterPaintsSettle : public QObject {
public:
    static constexpr int quietMs = 100;

    AfterPaintsSettle(QWidget* widget, std::function<void()> then)
        : QObject(widget)
        , m_then(std::move(then))
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(quietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this, widget] {
            widget->removeEventFilter(this);
            m_then();
            deleteLater();
        });
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) m_quiet.start();
        return false;
    }

private:
    std::function<void()> m_then;
    QTimer m_quiet;
};

// Should the window never be painted (no display to speak of), the history is read and the icon
// set all the same.
constexpr int unpaintedFallbackMs = 2000;

}  // namespace

ShellApplication::ShellApplication(AppRuntime& runtime, QObject* parent) : QObject(parent)
{
    PopupAccessibility::install();
    m_env.state = &runtime.state();
    m_env.prefs = &runtime.prefs();
    m_env.engine = &runtime.engine();
    m_env.library = &runtime.library();
    m_env.updater = &runtime.updater();
    m_env.downloads = &runtime.downloads();

    m_window = std::make_unique<MainWindow>(m_env);
    UpdateDialog::attach(runtime.updater(), m_window.get());
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(!hasTray);
    m_window->setTrayAvailable(hasTray);
    if (!hasTray) return;

    TrayWindow::Actions actions;
    actions.openMainWindow = [this] { bringForward(); };
    actions.quit = [] { QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection); };
    m_tray = std::make_unique<TrayIcon>(m_env, actions);
}

ShellApplication::~ShellApplication() = default;

void ShellApplication::start()
{
    // A long history is read once the window is on the screen, not beside building and
    // painting it; nothing shown first waits for it.
    if (Library* library = m_env.library) {
        library->holdHistoryLoad();
        QPointer<Library> guarded(library);
        const auto read = [guarded] {
            if (guarded) guarded->startHistoryLoad();
        };
        new AfterPaintsSettle(m_window.get(), read);
        QTimer::singleShot(unpaintedFallbackMs, library, read);
    }
    // The icon too: drawing it at every size a window manager may show takes several
    // milliseconds of the start.
    const auto setIcon = [] {
        if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tovrin.svg")));
    };
    new AfterPaintsSettle(m_window.get(), setIcon);
    QTimer::singleShot(unpaintedFallbackMs, this, setIcon);
    m_window->show();
}

void ShellApplication::bringForward()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}
