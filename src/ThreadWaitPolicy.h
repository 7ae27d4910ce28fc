#ifndef TOVRIN_THREAD_WAIT_POLICY_H
#define TOVRIN_THREAD_WAIT_POLICY_H

/* How long a thread of recognition spins, waiting for the others, before it
 * sleeps: iterations of the OpenMP runtime's waiting loop (about a tenth of a
 * millisecond). Set by the "tovrin" command (launcher.c) in the environment
 * variable GOMP_SPINCOUNT before the program starts, unless the user has set
 * it or OMP_WAIT_POLICY. */
#define TOVRIN_GOMP_SPINCOUNT "10000"

#endif
