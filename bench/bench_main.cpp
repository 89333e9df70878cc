// The main() of the bridge's benchmarks: the program loads the bridge
// statically, so it runs the load step first, and every benchmark finds
// workspace 1 created and current, with reports collected as text.
#include <benchmark/benchmark.h>

#include "core_state.h"
#include "vantrel_ge.h"

int main(int argc, char **argv) {
  ge::core::LoadStep();
  ge_ErrorMode(0);
  if (ge_CreateWorkspace(1, "Workspace#1") != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ge::core::UnloadStep();
  return 0;
}
