// Execution threads: every code run and procedure call of ge_Exec runs on a
// thread of its own, in slot 0 when synchronous, in the next batch slot
// when a batch is armed.
#ifndef VANTREL_EXEC_EXECUTION_H
#define VANTREL_EXEC_EXECUTION_H

#include "exec_state.h"

// Fills `slot` with a new run of the request and starts its thread. The
// run, or null after a report.
ge::exec::RunPtr ge_ExecStart(const char *text, int inputList, int resultList, int threadSafe,
                              int execType, int slot);

namespace ge::exec {
// Takes the output a joined run handed back (outputLength > 0) out of its
// list and appends it to the calling thread's OutputBuffer. 1 after a report
// under `caller`.
int CollectOutput(ThreadRun &run, const char *caller);
}  // namespace ge::exec

// The body of every execution thread.
void *ge_ExecThread(void *heldRun);

#endif  // VANTREL_EXEC_EXECUTION_H
