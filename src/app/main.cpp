#include "app/AppRuntime.h"
#include "app/SingleInstance.h"
#include "services/input/TextInserter.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/TrayIcon.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <memory>

namespace {
void bringForward(QWidget& window)
{
    window.showNormal();
    window.raise();
    window.activateWindow();
}
}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const Launch launch = Launch::fromArguments(arguments);
    // "-transcribe" needs no display and shows nothing.
    if (launch.transcribePath) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    QApplication::setDesktopFileName(QStringLiteral("tovrin"));

    // One instance per user; the headless run may go beside it.
    SingleInstance instance;
    if (!launch.transcribePath && !instance.claim()) return 0;

    AppRuntime runtime(launch);
    if (launch.transcribePath) return app.exec();

    UiEnvironment env;
    env.state = &runtime.state();
    env.prefs = &runtime.prefs();
    env.engine = &runtime.engine();
    env.library = &runtime.library();

    MainWindow window(env);
    // Without a tray, closing the main window is the way to quit.
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(!hasTray);
    window.setTrayAvailable(hasTray);

    TrayWindow::Actions actions;
    actions.openMainWindow = [&window] { bringForward(window); };
    actions.quit = [] { QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection); };
    std::unique_ptr<TrayIcon> tray;
    if (hasTray) tray = std::make_unique<TrayIcon>(env, actions);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] { bringForward(window); });
    // Leave the user's clipboard as it was before the last paste.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TextInserter::restorePendingClipboard(); });

    window.show();
    return app.exec();
}
