// The cooperative stop of a run. Where the engine offers it
// (MTENGRT_WatchStop), a host call that ends a working run sets the run's
// stop request instead of cancelling its thread: the engine ends the run at
// its next loop step, key poll or output with an engine error, so that every
// frame of the engine is unwound and its memory returned, and the bridge's
// thread then ends as a cancelled thread ends, on every target. With an engine that lacks it,
// runs are cancelled as before.
#ifndef VANTREL_EXEC_RUN_STOP_H
#define VANTREL_EXEC_RUN_STOP_H

#include "exec_state.h"

namespace ge::exec {

// Execution thread, at its start: hands the run's stop request to the engine
// for the calling thread and notes whether the engine honours it. The run
// must stay alive until the thread's last engine call (the thread holds it).
void WatchForStop(ThreadRun &run);

// Host side: asks the run to stop. True when the engine will end it, so that
// no cancellation request is needed; false when the thread must be
// cancelled (the engine lacks the extension, or the thread has not yet told
// it).
bool RequestStop(ThreadRun &run);

// Execution thread: whether its run's stop has been requested and the engine
// watches it. The input hooks then return at once, for the engine to end the
// run.
bool StopRequestedHere();

// Execution thread, after an engine run failed: whether it failed because
// its stop was requested. Such a run is not reported: the thread ends as a
// cancelled thread ends, with nothing stored, reported or handed back, and
// PTHREAD_CANCELED for its joiner.
bool RunWasStopped();

}  // namespace ge::exec

#endif  // VANTREL_EXEC_RUN_STOP_H
