#pragma once

#include "app/AppState.h"

#include <optional>

// What both programs do first: the window's ("tovrin") and the headless
// transcription's ("tovrin-transcribe", which the "tovrin" command starts for
// "-transcribe FILE" because it starts much faster).
namespace ProgramStart {

// The application's name, which its settings and data folders follow.
void nameApplication();

// Takes the command's thread-wait setting out of the environment, checks the
// home folder and reads the command line into `launch`. When the program must
// stop at once, its exit status (the reason is written to standard error).
std::optional<int> prepare(int argc, char* argv[], Launch& launch);

// Writes how "-transcribe" is used to standard error; the exit status to end with.
int usage();

// Runs the headless transcription of launch.transcribePath; the exit status.
int transcribe(int argc, char* argv[], const Launch& launch);

}  // namespace ProgramStart
