// "tovrin -transcribe FILE": the "tovrin" command starts this program for it,
// which links none of the window's libraries and so starts in a fraction of
// the time.
#include "app/ProgramStart.h"

int main(int argc, char* argv[])
{
    Launch launch;
    if (const std::optional<int> stop = ProgramStart::prepare(argc, argv, launch)) return *stop;
    if (!launch.transcribePath) return ProgramStart::usage();
    return ProgramStart::transcribe(argc, argv, launch);
}
