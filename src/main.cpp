#include "app/AppRuntime.h"
#include "app/ProgramStart.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "platform/KeyboardAccess.h"
#include "services/input/TextInserter.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Pickers.h"
#include "ui/overlay/RecordingOverlay.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QImageReader>
#include <QThreadPool>

int main(int argc, char* argv[])
{
    Launch launch;
    if (const std::optional<int> stop = ProgramStart::prepare(argc, argv, launch)) return *stop;
    if (launch.transcribePath) return ProgramStart::transcribe(argc, argv, launch);

    QApplication app(argc, argv);
    // Started now, answered by the time the controller asks, while the window is built.
    KeyboardAccess::checkAhead();
    // A session that ends while the program starts stops it in order too.
    QuitOnSignal::install();
    PopupAccessibility::install();
    Kit::initResources();
    Pickers::install();
    ProgramStart::nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("tovrin"));

    // One instance per user.
    SingleInstance instance;
    if (!instance.claim()) return instance.exitStatus();
    if (!launch.demo) AppRuntime::removeLeftovers();

    AppRuntime runtime(launch);

    RecordingOverlay overlay(runtime.state());
    runtime.setOverlay(&overlay);

    // Image format plugins are loaded at the first image read (the menu bar's icon): a worker
    // loads them while the window is built. (Any earlier, it would hold up the program's own
    // start: libraries load one at a time.)
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
    ShellApplication shell(runtime);
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &ShellApplication::bringForward);
    // Leave the user's clipboard as it was before the last paste, also when the
    // session ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TextInserter::restorePendingClipboard(); });

    shell.start();
    return QuitOnSignal::exec();
}
