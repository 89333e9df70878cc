// Running code through the bridge, each next to its peer in the same run.
//
//   RoundTrip/...: a synchronous ge_Exec of "x = 1;" against a bare thread
//     (pthread_create + pthread_join) that compiles and executes the same
//     program through the engine directly.
//   Batch/...: 1023 procedure calls, each inverting a 60 x 60 matrix, as one
//     threaded batch against the same calls made one after another with
//     synchronous ge_Exec.
//   Launch_AgainstBarePair: the time the host thread spends in one batch
//     launch (ge_Exec while a batch is armed; the collection not counted)
//     against one bare pthread_create + pthread_join of an empty thread.
//     Goal: at most 1.3.
//   Batch_WorkBound: 1023 code runs of a few ms each (a 250 x 250 inverse,
//     or VANTREL_WORK_ORDER's order: work_order.h) one after another and as
//     one batch; the speed-up against the machine's cores. Goal: at least 0.7
//     times the cores the process may use (run it under `taskset -c 0,1` for
//     two; bench/scripts/work_bound_bench.sh runs both). Beside the ratio: the
//     page faults per call of each way, and the processor time the batch took
//     against the calls one after another (cpu_ratio: above 1 is work the
//     batch adds, which other processes' load on the machine does not change,
//     unlike the speed-up). Beside the batch, the same runs on one plain
//     thread per processor that calls the engine itself (bare_threads: no work
//     gate, no launching, no slots), the host thread's time per launch
//     (launch_us; of it launch_running_us on a processor and launch_waiting_us
//     in the run queue waiting for one, from the scheduler's statistics of the
//     thread), the collection's share of the batch (gather_ms), and a second
//     batch (second_*: its thread stacks are in memory from the first, as in a
//     host that runs batches one after another).
//   OneAfterAnother_WorkBound: the calls of Batch_WorkBound one after
//     another alone; under `taskset -c` with one processor their kernels
//     run on one thread, as a batch run's do (the calls one after another
//     of Batch_WorkBound use every processor, being the only run).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "core_state.h"
#include "gauss_api.h"
#include "vantrel_ge.h"
#include "work_order.h"

namespace {

constexpr int kCalls = 1023;

bool Run(const char *code) {
  std::string text = code;
  return ge_Exec(text.data(), 0, 0, 1) == 0;
}

void RoundTrip_GeExec(benchmark::State &state) {
  for (auto _ : state) {
    if (!Run("x = 1;")) {
      state.SkipWithError("ge_Exec failed");
      break;
    }
  }
}

void *CompileAndExecute(void *workspace) {
  GAUSS_Program *program =
      GAUSS_CompileString(static_cast<GAUSS_Workspace *>(workspace), "x = 1;", 0, 0);
  int status = program != nullptr ? GAUSS_Execute(program) : 1;
  GAUSS_FreeProgram(program);
  return status == 0 ? workspace : nullptr;
}

void RoundTrip_BareThread(benchmark::State &state) {
  GAUSS_Workspace *workspace = ge::core::g_core.workspaces[1].handle;
  for (auto _ : state) {
    pthread_t thread;
    void *result = nullptr;
    if (pthread_create(&thread, nullptr, CompileAndExecute, workspace) != 0 ||
        pthread_join(thread, &result) != 0 || result == nullptr) {
      state.SkipWithError("the engine run failed");
      break;
    }
  }
}

// Lists 1..1023 each hold the call's number as their argument.
bool PrepareCalls() {
  if (!Run("proc (1) = invert(k); local a; a = rndu(60, 60) + 60 * eye(60); "
           "retp(inv(a)); endp;")) {
    return false;
  }
  for (int k = 1; k <= kCalls; ++k) {
    double argument = k;
    if (ge_CreateArgList(k) != 0 || ge_MatPutArg(k, 0, 1, 1, &argument) != 0) return false;
  }
  return true;
}

void Batch_Threaded(benchmark::State &state) {
  if (!PrepareCalls()) return state.SkipWithError("preparing the calls failed");
  std::string procedure = "invert";
  char empty[1] = "";
  for (auto _ : state) {
    bool ok = ge_ThreadSet(1, empty, 0) == 0;
    for (int k = 1; ok && k <= kCalls; ++k) ok = ge_Exec(procedure.data(), k, k, 2) == 0;
    ok = ge_ThreadSet(2, empty, 0) == 0 && ok;
    if (!ok) {
      state.SkipWithError("the batch failed");
      break;
    }
  }
  int cores = 0;
  ge_ProcessorInfo(&cores);
  state.counters["cores"] = cores;
}

void Batch_OneAfterAnother(benchmark::State &state) {
  if (!PrepareCalls()) return state.SkipWithError("preparing the calls failed");
  std::string procedure = "invert";
  for (auto _ : state) {
    for (int k = 1; k <= kCalls; ++k) {
      if (ge_Exec(procedure.data(), k, k, 2) != 0) {
        state.SkipWithError("a call failed");
        return;
      }
    }
  }
}

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void *Nothing(void *argument) { return argument; }

// One bare create + join pair, in microseconds, averaged over kCalls.
double BarePairMicroseconds() {
  auto start = Clock::now();
  for (int k = 0; k < kCalls; ++k) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Nothing, nullptr) != 0) return -1;
    pthread_join(thread, nullptr);
  }
  return MicrosecondsSince(start) / kCalls;
}

// The host thread's time in each launch of a batch of kCalls runs of
// `code`, in microseconds, averaged; the batch is collected afterwards.
double LaunchMicroseconds(const char *code) {
  std::string text = code;
  char empty[1] = "";
  if (ge_ThreadSet(1, empty, 0) != 0) return -1;
  double launching = 0;
  bool ok = true;
  for (int k = 1; ok && k <= kCalls; ++k) {
    auto start = Clock::now();
    ok = ge_Exec(text.data(), 0, 0, 1) == 0;
    launching += MicrosecondsSince(start);
  }
  ok = ge_ThreadSet(2, empty, 0) == 0 && ok;
  return ok ? launching / kCalls : -1;
}

int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  int cores = 0;
  ge_ProcessorInfo(&cores);
  return cores;
}

void Launch_AgainstBarePair(benchmark::State &state) {
  double launch = 0, pair = 0;
  for (auto _ : state) {
    double onePair = BarePairMicroseconds();
    double oneLaunch = LaunchMicroseconds("x = 1;");
    if (onePair <= 0 || oneLaunch <= 0) return state.SkipWithError("a launch failed");
    pair += onePair / state.max_iterations;
    launch += oneLaunch / state.max_iterations;
  }
  state.counters["launch_us"] = launch;
  state.counters["bare_pair_us"] = pair;
  state.counters["ratio"] = launch / pair;
  state.counters["goal_at_most"] = 1.3;
}

// The process's page faults (minor and major) and processor time (user and
// system, in microseconds) so far.
struct ProcessUsage {
  double faults = 0;
  double cpuMicroseconds = 0;
};

ProcessUsage UsageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval &t) { return t.tv_sec * 1e6 + t.tv_usec; };
  return {static_cast<double>(usage.ru_minflt + usage.ru_majflt),
          micros(usage.ru_utime) + micros(usage.ru_stime)};
}

// One bare thread of RunShare: calls first, first + step, ... below kCalls,
// each compiled and executed through the engine directly.
struct RunShare {
  GAUSS_Workspace *workspace;
  int first, step;
  bool ok;
};

void *RunHeavyShare(void *argument) {
  auto &share = *static_cast<RunShare *>(argument);
  for (int k = share.first; share.ok && k < kCalls; k += share.step) {
    GAUSS_Program *program = GAUSS_CompileString(share.workspace, WorkCode().c_str(), 0, 0);
    share.ok = program != nullptr && GAUSS_Execute(program) == 0;
    GAUSS_FreeProgram(program);
  }
  return nullptr;
}

// The kCalls heavy runs spread over `threads` plain threads that call the
// engine themselves (no bridge: no work gate, no output capture, no slots):
// the wall time in microseconds, or -1.
double BareThreadsMicroseconds(int threads) {
  GAUSS_Workspace *workspace = ge::core::g_core.workspaces[1].handle;
  std::vector<RunShare> shares(static_cast<std::size_t>(threads));
  std::vector<pthread_t> ids(shares.size());
  auto start = Clock::now();
  int started = 0;
  for (int t = 0; t < threads; ++t, ++started) {
    shares[t] = {workspace, t, threads, true};
    if (pthread_create(&ids[t], nullptr, RunHeavyShare, &shares[t]) != 0) break;
  }
  bool ok = started == threads;
  for (int t = 0; t < started; ++t) {
    pthread_join(ids[t], nullptr);
    ok = ok && shares[t].ok;
  }
  return ok ? MicrosecondsSince(start) : -1;
}

// The calling thread's time on a processor and waiting for one (in the
// run queue), in microseconds so far; both -1 where the system does not
// tell (no scheduler statistics).
struct ThreadSchedule {
  double running = -1, waiting = -1;
};

ThreadSchedule ThreadScheduleNow() {
  ThreadSchedule schedule;
#if defined(__linux__)
  if (FILE *stats = fopen("/proc/thread-self/schedstat", "r")) {
    unsigned long long running = 0, waiting = 0;
    if (fscanf(stats, "%llu %llu", &running, &waiting) == 2) {
      schedule = {running / 1e3, waiting / 1e3};
    }
    fclose(stats);
  }
#endif
  return schedule;
}

// One batch of kCalls runs of WorkCode(): its wall time, the host's time
// per launch (and of that, its time on a processor and in the run queue),
// the collection's time (microseconds) and what it used.
struct BatchTiming {
  double wall = 0, launch = 0, gather = 0;
  double launchRunning = -1, launchWaiting = -1;
  ProcessUsage use;
  bool ok = false;
};

ProcessUsage UsageSince(const ProcessUsage &before) {
  ProcessUsage now = UsageNow();
  return {now.faults - before.faults, now.cpuMicroseconds - before.cpuMicroseconds};
}

BatchTiming HeavyBatch() {
  std::string text = WorkCode();
  char empty[1] = "";
  BatchTiming timing;
  ProcessUsage before = UsageNow();
  ThreadSchedule hostBefore = ThreadScheduleNow();
  auto start = Clock::now();
  bool ok = ge_ThreadSet(1, empty, 0) == 0;
  for (int k = 1; ok && k <= kCalls; ++k) ok = ge_Exec(text.data(), 0, 0, 1) == 0;
  timing.launch = MicrosecondsSince(start) / kCalls;
  ThreadSchedule hostAfter = ThreadScheduleNow();
  if (hostBefore.running >= 0 && hostAfter.running >= 0) {
    timing.launchRunning = (hostAfter.running - hostBefore.running) / kCalls;
    timing.launchWaiting = (hostAfter.waiting - hostBefore.waiting) / kCalls;
  }
  auto collection = Clock::now();
  timing.ok = ge_ThreadSet(2, empty, 0) == 0 && ok;
  timing.gather = MicrosecondsSince(collection);
  timing.wall = MicrosecondsSince(start);
  timing.use = UsageSince(before);
  return timing;
}

// The kCalls heavy runs one after another through ge_Exec: the wall time in
// microseconds (or -1 when a call fails) and, in `use`, what they cost.
double HeavyCallsOneAfterAnother(std::string &text, ProcessUsage &use) {
  ProcessUsage before = UsageNow();
  auto start = Clock::now();
  for (int k = 0; k < kCalls; ++k) {
    if (ge_Exec(text.data(), 0, 0, 1) != 0) return -1;
  }
  const double wall = MicrosecondsSince(start);
  use = UsageSince(before);
  return wall;
}

void Batch_WorkBound(benchmark::State &state) {
  std::string text = WorkCode();
  const int cores = UsableCores();
  double oneAfterAnother = 0, bareThreads = 0;
  ProcessUsage sequentialUse, bareUse;
  BatchTiming batch, warm;
  for (auto _ : state) {
    oneAfterAnother = HeavyCallsOneAfterAnother(text, sequentialUse);
    if (oneAfterAnother < 0) return state.SkipWithError("a call failed");

    batch = HeavyBatch();
    if (!batch.ok) return state.SkipWithError("the batch failed");

    ProcessUsage before = UsageNow();
    bareThreads = BareThreadsMicroseconds(cores);
    bareUse = UsageSince(before);
    if (bareThreads <= 0) return state.SkipWithError("a bare thread's run failed");

    // A host's next batch finds the thread stacks of the first one in
    // memory: only the first batch of a process faults them in.
    warm = HeavyBatch();
    if (!warm.ok) return state.SkipWithError("the second batch failed");
  }
  state.counters["cores"] = cores;
  state.counters["call_ms"] = oneAfterAnother / kCalls / 1000;
  state.counters["launch_us"] = batch.launch;
  state.counters["launch_running_us"] = batch.launchRunning;
  state.counters["launch_waiting_us"] = batch.launchWaiting;
  state.counters["gather_ms"] = batch.gather / 1000;
  state.counters["batch_ms"] = batch.wall / 1000;
  state.counters["faults_per_call"] = sequentialUse.faults / kCalls;
  state.counters["batch_faults_per_call"] = batch.use.faults / kCalls;
  state.counters["cpu_ms_per_call"] = sequentialUse.cpuMicroseconds / kCalls / 1000;
  state.counters["batch_cpu_ms_per_call"] = batch.use.cpuMicroseconds / kCalls / 1000;
  state.counters["cpu_ratio"] = batch.use.cpuMicroseconds / sequentialUse.cpuMicroseconds;
  state.counters["speedup"] = oneAfterAnother / batch.wall;
  state.counters["per_core"] = oneAfterAnother / batch.wall / cores;
  state.counters["goal_per_core"] = 0.7;
  state.counters["bare_threads_per_core"] = oneAfterAnother / bareThreads / cores;
  state.counters["bare_faults_per_call"] = bareUse.faults / kCalls;
  state.counters["bare_cpu_ms_per_call"] = bareUse.cpuMicroseconds / kCalls / 1000;
  state.counters["second_batch_ms"] = warm.wall / 1000;
  state.counters["second_per_core"] = oneAfterAnother / warm.wall / cores;
  state.counters["second_faults_per_call"] = warm.use.faults / kCalls;
  state.counters["second_cpu_ms_per_call"] = warm.use.cpuMicroseconds / kCalls / 1000;
  state.counters["second_launch_us"] = warm.launch;
}

// The calls of Batch_WorkBound one after another alone: under `taskset -c`
// with one processor their kernels run on one thread, as a batch run's do,
// which makes the fair peer of the batch (work_bound_bench.sh).
void OneAfterAnother_WorkBound(benchmark::State &state) {
  std::string text = WorkCode();
  double oneAfterAnother = 0;
  ProcessUsage use;
  for (auto _ : state) {
    oneAfterAnother = HeavyCallsOneAfterAnother(text, use);
    if (oneAfterAnother < 0) return state.SkipWithError("a call failed");
  }
  state.counters["cores"] = UsableCores();
  state.counters["call_ms"] = oneAfterAnother / kCalls / 1000;
  state.counters["cpu_ms_per_call"] = use.cpuMicroseconds / kCalls / 1000;
}

BENCHMARK(RoundTrip_GeExec)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrip_BareThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch_Threaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Batch_OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_AgainstBarePair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Batch_WorkBound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OneAfterAnother_WorkBound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
