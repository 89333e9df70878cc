// The admission of batch runs to the engine.
//
// Every batch request still gets its own thread at launch, but only about
// as many runs as the process has processors do engine work at once; the
// others wait, blocked, at the gate. A thousand runnable threads would
// otherwise share the processors with the host thread that launches them
// (each launch then waits its turn for a processor) and keep a thousand
// runs' matrices in memory at once, which page faults and the allocator's
// address-space changes turn into lock convoys.
//
// A run may block for good inside the engine (waiting for a key, polling a
// flag another run sets). So that no run waits behind such runs forever, a
// gate that has let no run through for kStallMilliseconds opens for every
// waiter until the runs inside have all left.
#ifndef VANTREL_EXEC_WORK_GATE_H
#define VANTREL_EXEC_WORK_GATE_H

namespace ge::exec {

constexpr int kStallMilliseconds = 50;

// Waits until the calling run may work. A cancellation point: a thread
// cancelled while it waits leaves the gate as it found it.
void EnterWorkGate();

// The run has ended its engine work; the next waiter may enter.
void LeaveWorkGate();

// Runs inside the gate now (for tests).
int RunsInsideWorkGate();

}  // namespace ge::exec

#endif  // VANTREL_EXEC_WORK_GATE_H
