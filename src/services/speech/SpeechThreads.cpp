/*
 * Chooses how many threads a recognition uses from the cores free since the last reading, and
 * looks after the OpenMP wait setting. idleCores() keeps the previous CPU reading under a mutex
 * and swaps in a new one on each call. So beginInterval() at a recording's start makes the later
 * forRecognition() measure the recording's whole span. Readings come from /proc/stat and the
 * process CPU clock; when two readings can't be compared, the running-task count in /proc/loadavg
 * is used instead.
 */
#include "services/speech/SpeechThreads.h"

#include "ThreadWaitPolicy.h"
#include "services/speech/SpeechRecognizer.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace {

// QT_LOGGING_RULES="tovrin.speech.info=true" shows each recognition's choice.
Q_LOGGING_CATEGORY(speechThreads, "tovrin.speech", QtWarningMsg)

using Clock = std::chrono::steady_clock;

double monotonicSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

SpeechThreads::CpuReading readNow()
{
    SpeechThreads::CpuReading reading;
    reading.at = monotonicSeconds();
    timespec own{};
    // If the process clock fails, ownSeconds stays 0 and only the machine's idle time counts.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own) == 0) reading.ownSeconds = double(own.tv_sec) + own.tv_nsec / 1e9;
    FILE* file = std::fopen("/proc/stat", "re");
    if (!file) return reading;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
    // Only the first, aggregate cpu line is read: idle plus iowait is the machine's idle time in
    // ticks. valid stays false unless all five fields parse.
    reading.valid = std::fscanf(file, "cpu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait) == 5;
    std::fclose(file);
    const long ticks = sysconf(_SC_CLK_TCK);
    // Ticks become seconds at sysconf's rate, with 100 per second used when it reports none.
    reading.idleSeconds = double(idle + iowait) / double(ticks > 0 ? ticks : 100);
    return reading;
}

double idleRightNow(int cores)
{
    FILE* file = std::fopen("/proc/loadavg", "re");
    if (!file) return cores;
    double averages[3];
    int running = 0, total = 0;
    const int read = std::fscanf(file, "%lf %lf %lf %d/%d", &averages[0], &averages[1], &averages[2], &running, &total);
    std::fclose(file);
    if (read != 5) return cores;
    // The running count includes the calling thread, hence the minus one. For example, 8 cores
    // with 3 running tasks gives 8 - 2 = 6 idle.
    return std::clamp(double(cores) - double(running - 1), 0.0, double(cores));  // the caller runs
}

// Whether a spin count the user gave is as short as the one Tovrin sets.
bool shortSpin(const QByteArray& value)
{
    bool ok = false;
    const qulonglong count = value.trimmed().toULongLong(&ok);
    // A value that isn't a plain number counts as a long spin.
    return ok && count <= QByteArray(TOVRIN_GOMP_SPINCOUNT).toULongLong();
}

}  // namespace

void SpeechThreads::forgetCommandSetting()
{
    // Both variables are removed only when the mark is present, so a GOMP_SPINCOUNT the user set
    // without the mark stays.
    if (!std::getenv(TOVRIN_SPINCOUNT_MARK)) return;
    unsetenv(TOVRIN_SPINCOUNT_MARK);
    unsetenv("GOMP_SPINCOUNT");
}

bool SpeechThreads::shortWaits()
{
    static const bool waits = [] {
        // Reads the starting environment instead of getenv because forgetCommandSetting() may
        // already have removed the variables; the answer is computed once and kept.
        QFile file(QStringLiteral("/proc/self/environ"));
        // If the file can't be read, short waits are assumed.
        if (!file.open(QIODevice::ReadOnly)) return true;
        QByteArray policy, spin;
        for (const QByteArray& variable : file.readAll().split('\0')) {
            if (variable.startsWith("OMP_WAIT_POLICY=")) policy = variable.mid(16).trimmed().toLower();
            else if (variable.startsWith("GOMP_SPINCOUNT=")) spin = variable.mid(15);
        }
        // An explicit spin count decides before the wait policy.
        if (!spin.isNull()) return shortSpin(spin);
        return policy == "passive";
    }();
    return waits;
}

std::optional<double> SpeechThreads::idleBetween(const CpuReading& before, const CpuReading& now, int cores)
{
    const double seconds = now.at - before.at;
    if (!before.valid || !now.valid || seconds < 0.05) return std::nullopt;
    // Idle core-seconds plus this process's CPU seconds, per wall-clock second. For example, 4
    // idle plus 2 own seconds over 1.5 s gives 4 free cores.
    const double idle = (now.idleSeconds - before.idleSeconds + now.ownSeconds - before.ownSeconds) / seconds;
    return std::clamp(idle, 0.0, double(cores));
}

double SpeechThreads::idleCores()
{
    static std::mutex mutex;
    static CpuReading last;
    const int cores = SpeechRecognizer::hardwareThreads();
    const std::lock_guard lock(mutex);
    const CpuReading now = readNow();
    // The new reading starts the next interval, whatever this call returns.
    const CpuReading before = std::exchange(last, now);
    if (const std::optional<double> idle = idleBetween(before, now, cores)) return *idle;
    return idleRightNow(cores);
}

void SpeechThreads::beginInterval()
{
    idleCores();
}

int SpeechThreads::forRecognition()
{
    const bool waits = shortWaits();
    const int chosen = SpeechRecognizer::chosenThreads();
    // When TOVRIN_SPEECH_THREADS decides, idleCores() is skipped, so the interval's start stays
    // put and the log shows -1 idle cores.
    const double idle = chosen ? -1 : idleCores();
    const int threads = chosen ? chosen : tovrin_recognition_threads(SpeechRecognizer::hardwareThreads(), idle, waits);
    qCInfo(speechThreads, "Tovrin: recognition on %d threads, %s waits, %.1f idle cores", threads,
           waits ? "short" : "long", idle);
    return threads;
}
