// The work of one call in the work-bound benchmarks (exec_bench's
// Batch_WorkBound and OneAfterAnother_WorkBound, work_ceiling_bench): the
// inverse of eye(n) * (n + 1) + ones(n, n). n is VANTREL_WORK_ORDER, 250 by
// default, so that a machine whose 250 x 250 inverse takes well under 2 ms
// can still time calls of the intended 2 to 5 ms.
#ifndef VANTREL_BENCH_WORK_ORDER_H
#define VANTREL_BENCH_WORK_ORDER_H

#include <cstdlib>
#include <string>

inline int WorkOrder() {
  static const int order = [] {
    const char *setting = std::getenv("VANTREL_WORK_ORDER");
    const long n = setting != nullptr ? std::strtol(setting, nullptr, 10) : 250;
    return n >= 2 && n <= 4000 ? static_cast<int>(n) : 250;
  }();
  return order;
}

// The engine code of one call.
inline const std::string &WorkCode() {
  static const std::string code = [] {
    const std::string n = std::to_string(WorkOrder());
    return "x = inv(eye(" + n + ") * " + std::to_string(WorkOrder() + 1) + " + ones(" + n + ", " +
           n + "));";
  }();
  return code;
}

#endif  // VANTREL_BENCH_WORK_ORDER_H
