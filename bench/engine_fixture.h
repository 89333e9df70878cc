// What the engine benchmarks share: one started engine with one workspace
// for the whole run, and reproducible random data.
#ifndef VANTREL_BENCH_ENGINE_FIXTURE_H
#define VANTREL_BENCH_ENGINE_FIXTURE_H

#include <cstddef>
#include <random>
#include <vector>

#include "gauss_api.h"

namespace bench {

struct Engine {
  Engine() {
    GAUSS_Initialize();
    ws = GAUSS_CreateWorkspace("bench");
  }
  ~Engine() { GAUSS_Shutdown(); }
  GAUSS_Workspace *ws;
};

inline Engine &TheEngine() {
  static Engine engine;
  return engine;
}

// n values uniform on (-1, 1), the same for the same seed.
inline std::vector<double> RandomValues(std::size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<double> values(n);
  for (double &v : values) v = uniform(generator);
  return values;
}

}  // namespace bench

#endif  // VANTREL_BENCH_ENGINE_FIXTURE_H
