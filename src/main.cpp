#include "app/AppRuntime.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "platform/KeyboardAccess.h"
#include "platform/NativePath.h"
#include "platform/UserHome.h"
#include "services/input/TextInserter.h"
#include "services/speech/SpeechThreads.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Pickers.h"
#include "ui/overlay/RecordingOverlay.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImageReader>
#include <QThreadPool>
#include <cstdio>

namespace {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
}

// "-transcribe FILE" shows nothing and needs no display: no GUI application,
// platform plugin, fonts or icons; it may run beside a running instance.
int runHeadless(int argc, char* argv[], const Launch& launch)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    AppRuntime runtime(launch);
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    // The OpenMP runtime has read how its threads wait; programs Tovrin starts must not.
    SpeechThreads::forgetCommandSetting();
    // Every folder Tovrin uses lies in the home folder: without one, stop
    // before anything is written (never under the root folder).
    if (const std::optional<QString> noHome = UserHome::ensure()) {
        std::fprintf(stderr, "%s\n", noHome->toLocal8Bit().constData());
        return 1;
    }
    QStringList arguments;
    // Every byte kept: a file name that is not UTF-8 must still reach its file.
    for (int i = 0; i < argc; ++i) arguments.append(NativePath::decode(QByteArray(argv[i])));
    const Launch launch = Launch::fromArguments(arguments);
    if (launch.transcribeWithoutPath) {
        // Asked for a headless run without saying what to transcribe: the
        // window must not open (there may be no display at all).
        std::fputs("Usage: tovrin -transcribe FILE\n"
                   "Transcribes an audio or movie file with the selected speech model and prints the text.\n",
                   stderr);
        return 1;
    }
    if (launch.transcribePath) return runHeadless(argc, argv, launch);

    QApplication app(argc, argv);
    // Started now, answered by the time the controller asks, while the window is built.
    KeyboardAccess::checkAhead();
    // A session that ends while the program starts stops it in order too.
    QuitOnSignal::install();
    PopupAccessibility::install();
    Kit::initResources();
    Pickers::install();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tovrin.svg")));
    nameApplication();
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
