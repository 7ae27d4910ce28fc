#pragma once

#include "services/speech/SpeechModuleApi.h"

// Loads the speech module at its first use, like the FFmpeg module: it is
// looked up beside the program (its run path).
namespace SpeechLibrary {

// The module's functions, loading it first if needed (safe from any thread;
// concurrent callers wait for the one load). Null when it can't be loaded:
// that is logged once, and no model can be loaded then.
const SpeechModule::Api* api();

}  // namespace SpeechLibrary
