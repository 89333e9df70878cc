// The admission of batch runs to the engine.
//
// Every batch request still gets its own thread at launch, but only a few
// runs per processor of the process do engine work at once; the others
// wait, blocked, at the gate. A thousand runnable threads would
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

// Runs let in per processor: enough to keep every processor busy while some
// runs wait (page faults, locks, other processes' turns), few enough that
// the launching thread and the holders of locks soon get a processor.
// Measured on 15 and on 2 processors of a loaded machine, 4 gave the
// shortest batches of those tried (1, 2, 4); 1 also faulted in the most
// memory, in a host's second batch too (about 50 page faults a run, against
// 5 to 20 with 2 and 4).
constexpr int kRunsPerProcessor = 4;

// Waits until the calling run may work. A cancellation point: a thread
// cancelled while it waits leaves the gate as it found it.
void EnterWorkGate();

// The run has ended its engine work; the next waiter may enter.
void LeaveWorkGate();

// While the host launches a batch (its last launch less than
// kLaunchWindowMicroseconds ago), the gate lets in one run fewer than the
// processors: the launching thread needs one too, and with every processor
// taken each new thread preempted it and it waited a whole time slice
// behind the runs there. Once the host has launched nothing for that long
// (it waits for its runs, collects them or does its own work) the gate has
// its full width again. Called by each batch launch.
constexpr int kLaunchWindowMicroseconds = 10000;
void NoteBatchLaunch();

// How many runs the gate lets in at once, and how many are inside now (for
// tests).
int WorkGateCapacity();
int RunsInsideWorkGate();

}  // namespace ge::exec

#endif  // VANTREL_EXEC_WORK_GATE_H
