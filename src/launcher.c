/* The "tovrin" command: sets how recognition's threads wait for each other,
 * then replaces itself with the program (libexec/tovrin beside it in the build
 * folder, ../libexec/tovrin once installed), with the same arguments and
 * process.
 *
 * The OpenMP runtime that whisper.cpp uses reads how its waiting threads spin
 * once, when it is loaded, and every Qt program loads it at its start (Qt's
 * hashing library needs it): so it is chosen here, before the program starts
 * (ThreadWaitPolicy.h). A headless transcription starts recognising at once:
 * its choice follows the cores free right now. The window runs for hours and
 * recognises whenever asked, under any load: its threads always spin short.
 * A setting of the user's own wins.
 *
 * The program's own path goes on as argv[0], so that the program can name the
 * command that starts it (the login item). Plain C: nothing to load. */
#include "ThreadWaitPolicy.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Cores free right now: those the machine has, less the tasks running or
 * waiting to run besides this one (the kernel's count in /proc/loadavg). */
static double idle_cores_now(int cores)
{
    FILE* file = fopen("/proc/loadavg", "re");
    if (!file) return 0;
    double averages[3];
    int running = 0, total = 0;
    const int read = fscanf(file, "%lf %lf %lf %d/%d", &averages[0], &averages[1], &averages[2], &running, &total);
    fclose(file);
    return read == 5 ? (double)cores - (double)(running - 1) : 0;
}

static int headless(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-transcribe") == 0) return 1;
    }
    return 0;
}

static void choose_thread_wait(int argc, char* argv[])
{
    if (getenv("OMP_WAIT_POLICY") || getenv("GOMP_SPINCOUNT")) return;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    if (headless(argc, argv) && !tovrin_short_waits((int)cores, idle_cores_now((int)cores))) return;
    setenv("GOMP_SPINCOUNT", TOVRIN_GOMP_SPINCOUNT, 1);
    setenv(TOVRIN_SPINCOUNT_MARK, "1", 1);
}

// Beside the command in the build folder; once installed, the path from the
// installed command's folder to the installed program, worked out when the
// build was configured (the two folders need not share a parent).
enum { places = 2 };
static const char* const programs[places] = {"/libexec/tovrin", "/" TOVRIN_PROGRAM_FROM_BINDIR};
// The same for the headless transcription's program.
static const char* const transcribers[places] = {"/libexec/tovrin-transcribe", "/" TOVRIN_TRANSCRIBER_FROM_BINDIR};

int main(int argc, char* argv[])
{
    choose_thread_wait(argc, argv);

    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        fprintf(stderr, "Tovrin: can't find where the program is installed: %s\n", strerror(errno));
        return 127;
    }
    self[length] = '\0';
    char folder[PATH_MAX];
    memcpy(folder, self, (size_t)length + 1);
    char* slash = strrchr(folder, '/');
    if (slash) *slash = '\0';

    argv[0] = self;
    const char* const* const candidates = headless(argc, argv) ? transcribers : programs;
    for (size_t i = 0; i < places; ++i) {
        char program[PATH_MAX];
        if (snprintf(program, sizeof program, "%s%s", folder, candidates[i]) >= (int)sizeof program) continue;
        // One that is there but can't be run is no reason to look further:
        // say why it can't.
        if (access(program, F_OK) != 0) continue;
        execv(program, argv);
        fprintf(stderr, "Tovrin: can't run %s: %s\n", program, strerror(errno));
        return 126;
    }
    fprintf(stderr, "Tovrin: the program is missing beside %s\n", self);
    return 127;
}
