#pragma once

// A benchmark that runs the program's services in its own process starts
// with the environment the "tovrin" command gives the program: the OpenMP
// runtime reads it once, when it loads, before main() runs, so the benchmark
// starts itself once more with it.
#include "ThreadWaitPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

inline void restartWithProgramEnvironment(char** argv)
{
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT")) return;
    setenv("GOMP_SPINCOUNT", TOVRIN_GOMP_SPINCOUNT, 1);
    execv("/proc/self/exe", argv);
    std::perror("restarting with the program's environment");
}
