// The machine stacks of execution threads, kept for reuse.
//
// Creating a thread on a stack the thread library allocates maps the stack
// and its guard page, and a thread that ends gives its pages back: each
// takes the process's address-space lock for writing or reading. While a
// batch runs, its threads take the same lock for every page fault and
// allocator change of their matrices, and the launching host thread waits
// in that queue at every launch. Stacks from this pool are mapped once,
// with their guard pages, so a launch on one changes no mapping.
//
// A stack is given back only after its thread has been joined: from then on
// the thread certainly runs no more on it. (On Windows the thread library
// takes no stack from its caller: there every thread gets its own, as
// before.)
#ifndef VANTREL_EXEC_RUN_STACKS_H
#define VANTREL_EXEC_RUN_STACKS_H

#include <pthread.h>

namespace ge::exec {

constexpr int kNoRunStack = -1;

// Creates a thread with the library's thread attributes, on a pooled stack
// when one is free (*stack then names it; kNoRunStack otherwise).
// pthread_create's result.
int CreateThreadOnRunStack(pthread_t *thread, void *(*body)(void *), void *argument, int *stack);

// Gives a stack back to the pool. REQUIRES: its thread has been joined.
void ReturnRunStack(int stack);

// Sets the guard page of every pooled stack at once (about 4 ms, once per
// process), so that the launches of a batch change no mapping: otherwise
// the guards are set as launches need blocks, in runs that double, and the
// last runs of a first batch (256 and 512 guards) waited for the
// address-space lock behind the working runs' page faults and heap growth
// (some 40 us a launch on average). Called when a batch is armed: a host
// that only runs code synchronously keeps the few guards it needs.
void GuardEveryRunStack();

// Stacks free in the pool now, and stacks whose guard page is set (for
// tests; -1 where there is no pool).
int FreeRunStacks();
int GuardedRunStacks();

}  // namespace ge::exec

#endif  // VANTREL_EXEC_RUN_STACKS_H
