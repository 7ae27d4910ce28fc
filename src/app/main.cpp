#include "app/AppRuntime.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "services/input/TextInserter.h"
#include "ui/kit/Kit.h"
#include "ui/overlay/RecordingOverlay.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const Launch launch = Launch::fromArguments(arguments);
    // "-transcribe" needs no display and shows nothing.
    if (launch.transcribePath) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    PopupAccessibility::install();
    Kit::initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tovrin.svg")));
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    QApplication::setDesktopFileName(QStringLiteral("tovrin"));

    // One instance per user; the headless run may go beside it.
    SingleInstance instance;
    if (!launch.transcribePath && !instance.claim()) return instance.exitStatus();

    AppRuntime runtime(launch);
    if (launch.transcribePath) return app.exec();

    RecordingOverlay overlay(runtime.state());
    runtime.setOverlay(&overlay);

    ShellApplication shell(runtime);
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &ShellApplication::bringForward);
    // Leave the user's clipboard as it was before the last paste, also when the
    // session ends.
    QuitOnSignal::install();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TextInserter::restorePendingClipboard(); });

    shell.start();
    return app.exec();
}
