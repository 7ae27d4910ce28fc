#pragma once

#include "services/audio/FfmpegModuleApi.h"

// Loads the FFmpeg module at its first use. FFmpeg brings well over a hundred
// shared libraries; linked into the program they would cost every start,
// including the headless transcription of a WAV file, a good tenth of a
// second. The module is looked up beside the program (the run path of the
// executable: the build folder, or <prefix>/lib/tovrin once installed).
namespace FfmpegLibrary {

// The module's functions, loading it first if needed (safe from any thread;
// concurrent callers wait for the one load). Null when it can't be loaded:
// that is logged once, and files that need FFmpeg then can't be read.
const FfmpegModule::Api* api();

// Starts loading the module on a background thread and returns at once, so
// that its first real use finds it ready.
void preload();

}  // namespace FfmpegLibrary
