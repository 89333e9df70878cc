// Running code through the bridge, each next to its peer in the same run.
//
//   RoundTrip/...: a synchronous ge_Exec of "x = 1;" against a bare thread
//     (pthread_create + pthread_join) that compiles and executes the same
//     program through the engine directly.
//   Batch/...: 1023 procedure calls, each inverting a 60 x 60 matrix, as one
//     threaded batch against the same calls made one after another with
//     synchronous ge_Exec.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <string>

#include "core_state.h"
#include "gauss_api.h"
#include "vantrel_ge.h"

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

BENCHMARK(RoundTrip_GeExec)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrip_BareThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch_Threaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Batch_OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
