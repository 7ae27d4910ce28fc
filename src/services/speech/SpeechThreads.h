#pragma once

// How many threads a recognition uses, chosen when it starts from the cores
// the machine has free then, and how the program keeps the setting of its
// threads' waiting (src/ThreadWaitPolicy.h) to itself.
namespace SpeechThreads {

// At the program's start, before any thread: takes the wait setting the
// "tovrin" command made out of the environment, so that programs Tovrin starts
// (the browser, the sound settings) never inherit it. A setting of the user's
// own stays.
void forgetCommandSetting();

// Whether recognition's threads wait by a short spin: what the OpenMP runtime
// read when it loaded, from the environment the process started with.
bool shortWaits();

// Cores that had nothing to do (or ran this process) since the last call, when
// that lies between 50 ms and 3 s back; else right now, from the kernel's count
// of running tasks. The first call only notes where the interval starts and
// answers with the count of now.
double idleCores();

// The threads for a recognition starting now: TOVRIN_SPEECH_THREADS (1 to
// 256) when set, else from the idle cores and the wait setting.
int forRecognition();

}  // namespace SpeechThreads
