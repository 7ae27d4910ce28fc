#include "app/ProgramStart.h"

#include "app/TranscriptionRuntime.h"
#include "platform/NativePath.h"
#include "platform/UserHome.h"
#include "services/speech/SpeechThreads.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

void ProgramStart::nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
}

std::optional<int> ProgramStart::prepare(int argc, char* argv[], Launch& launch)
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
    launch = Launch::fromArguments(arguments);
    // Asked for a headless run without saying what to transcribe: the window
    // must not open (there may be no display at all).
    if (launch.transcribeWithoutPath) return usage();
    return std::nullopt;
}

int ProgramStart::usage()
{
    std::fputs("Usage: tovrin -transcribe FILE\n"
               "Transcribes an audio or movie file with the selected speech model and prints the text.\n",
               stderr);
    return 1;
}

// Shows nothing and needs no display: no GUI application, platform plugin,
// fonts or icons; it may run beside a running instance.
int ProgramStart::transcribe(int argc, char* argv[], const Launch& launch)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    TranscriptionRuntime runtime(launch);
    return app.exec();
}
