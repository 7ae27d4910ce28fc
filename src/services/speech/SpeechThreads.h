#pragma once

#include <optional>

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

// One look at the machine: the idle time summed over its cores and this
// process's own processor time, in seconds, at a moment in seconds.
struct CpuReading {
    double at = 0;
    double idleSeconds = 0;
    double ownSeconds = 0;
    bool valid = false;
};

// The cores free for this process between two readings: those that had
// nothing to do or ran this process. None when either reading failed or they
// lie under 50 ms apart, too short to tell. A long interval still tells: the
// machine's average over it says more than a count of the tasks running at
// one instant, which swings from one moment to the next.
std::optional<double> idleBetween(const CpuReading& before, const CpuReading& now, int cores);

// Cores free since the last call (or beginInterval()); when that can't tell,
// right now, from the kernel's count of running tasks. The first call only
// notes where the interval starts and answers with the count of now.
double idleCores();

// A recognition will follow (a recording has started): its choice of threads
// judges the machine from now on.
void beginInterval();

// The threads for a recognition starting now: TOVRIN_SPEECH_THREADS (1 to
// 256) when set, else from the idle cores and the wait setting.
int forRecognition();

}  // namespace SpeechThreads
