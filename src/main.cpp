#include "app/AppRuntime.h"
#include "app/ProgramStart.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "services/input/TextInserter.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Pickers.h"
#include "ui/overlay/RecordingOverlay.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    Launch launch;
    if (const std::optional<int> stop = ProgramStart::prepare(argc, argv, launch)) return *stop;
    if (launch.transcribePath) return ProgramStart::transcribe(argc, argv, launch);

    QApplication app(argc, argv);
    // A session that ends while the program starts stops it in order too.
    QuitOnSignal::install();
    PopupAccessibility::install();
    Kit::initResources();
    Pickers::install();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tovrin.svg")));
    ProgramStart::nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("tovrin"));

    // One instance per user.
    SingleInstance instance;
    if (!instance.claim()) return instance.exitStatus();
    if (!launch.demo) AppRuntime::removeLeftovers();

    AppRuntime runtime(launch);

    RecordingOverlay overlay(runtime.state());
    runtime.setOverlay(&overlay);

    ShellApplication shell(runtime);
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &ShellApplication::bringForward);
    // Leave the user's clipboard as it was before the last paste, also when the
    // session ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TextInserter::restorePendingClipboard(); });

    shell.start();
    return QuitOnSignal::exec();
}
