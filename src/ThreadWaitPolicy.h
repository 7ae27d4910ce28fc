#ifndef TOVRIN_THREAD_WAIT_POLICY_H
#define TOVRIN_THREAD_WAIT_POLICY_H

/* How many threads recognition uses and how they wait for each other, from the
 * cores the machine has free when recognition starts. Plain C: the "tovrin"
 * command (launcher.c) uses it too.
 *
 * At every step of recognition the threads wait for the slowest. The OpenMP
 * runtime that whisper.cpp uses lets a waiting thread spin on its core for
 * a few milliseconds before it sleeps (its default), which is fastest while
 * every thread has a core of its own. When some share a core with other work,
 * the spinning ones burn the time the others need, and a step of 5 ms can take
 * a second: then a short spin (TOVRIN_GOMP_SPINCOUNT, about a tenth of a
 * millisecond) keeps recognition going. The runtime reads the setting once,
 * when it loads, before main(): the command sets it in GOMP_SPINCOUNT and marks
 * it with TOVRIN_SPINCOUNT_MARK, and the program takes both out of its
 * environment at its start, so programs it starts never inherit them. */

#define TOVRIN_GOMP_SPINCOUNT "10000"
#define TOVRIN_SPINCOUNT_MARK "TOVRIN_SET_GOMP_SPINCOUNT"

/* Recognition never uses fewer threads than whisper.cpp's own default of 4 (or
 * the cores there are) unless its threads wait by long spinning: on a busy
 * machine more threads take a larger share of the cores. */
static inline int tovrin_fewest_threads(int cores, int short_waits)
{
    if (!short_waits) return 1;
    return cores < 4 ? (cores < 1 ? 1 : cores) : 4;
}

/* Whole free cores in a measured number of idle ones (rounded to the nearest). */
static inline int tovrin_free_cores(int cores, double idle_cores)
{
    int free_cores = (int)(idle_cores + 0.5);
    if (free_cores > cores) free_cores = cores;
    return free_cores < 0 ? 0 : free_cores;
}

/* Whether the threads should wait by a short spin: when they could not each have
 * a free core of their own. */
static inline int tovrin_short_waits(int cores, double idle_cores)
{
    return tovrin_free_cores(cores, idle_cores) < tovrin_fewest_threads(cores, 1);
}

/* The threads for one recognition: one per free core, within the fewest above
 * and the cores there are. */
static inline int tovrin_recognition_threads(int cores, double idle_cores, int short_waits)
{
    const int fewest = tovrin_fewest_threads(cores, short_waits);
    const int free_cores = tovrin_free_cores(cores, idle_cores);
    return free_cores < fewest ? fewest : free_cores;
}

#endif
