#include "app/AppRuntime.h"
#include "app/SingleInstance.h"
#include "ui/overlay/RecordingOverlay.h"

#include <QApplication>
#include <QMainWindow>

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

    // One instance per user; the headless run may go beside it.
    SingleInstance instance;
    if (!launch.transcribePath && !instance.claim()) return instance.exitStatus();

    AppRuntime runtime(launch);
    if (launch.transcribePath) return app.exec();

    RecordingOverlay overlay(runtime.state());
    runtime.setOverlay(&overlay);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovrin"));
    window.resize(960, 640);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
