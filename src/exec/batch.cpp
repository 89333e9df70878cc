// Threaded batches: arm, then collect every launched thread in slot order,
// framing each thread's output and gathering one result argument of each
// into the rows of one matrix.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>

#include "core_state.h"
#include "errors.h"
#include "exec_state.h"
#include "execution.h"
#include "output_buffers.h"
#include "registries.h"
#include "run_stacks.h"
#include "text_util.h"
#include "vantrel_ge.h"

using ge::exec::g_exec;
using ge::exec::ThreadRun;

namespace {

enum BatchRequest { kBegin = 1, kEnd = 2 };

int Begin(const char *name, int argIndex) {
  if (name == nullptr) name = "";
  // A gathered matrix needs a name to be stored under: refused now, not at
  // the end of the batch.
  if (argIndex > 0 && !ge::core::IsEngineName(name)) {
    return ge_ReportError(0, "ge_ThreadSet", "Invalid symbol name for the gathered matrix");
  }
  // A name that does not fit is refused, not cut: the matrix would be stored
  // under a name the host never gave.
  if (strlen(name) >= sizeof g_exec.batchResultName) {
    return ge_ReportError(0, "ge_ThreadSet", "Result name too long");
  }
  int32_t noRun = -1;
  if (!g_exec.threadCount.compare_exchange_strong(noRun, 0)) {
    return ge_ReportError(0, "ge_ThreadSet", "Threading is already active");
  }
  g_exec.batchArgIndex = argIndex;
  strcpy(g_exec.batchResultName, name);
  g_exec.execMode = ge::exec::kBatchArmed;
  ge::exec::GuardEveryRunStack();
  return 0;
}

// The rows gathered so far: one per launch, as wide as the first thread's
// argument has elements. Rows no thread filled stay zero.
class Gathering {
 public:
  ~Gathering() { free(values_); }

  // Adds the batch argument of a joined run's result list as the next row,
  // read in place from the list's descriptor. 1 after a report.
  int AddRowFrom(const ThreadRun &run) {
    const char *problem = nullptr;
    const GAUSS_ArgDescriptor_t *argument = BatchArgument(run.resultList, &problem);
    if (argument == nullptr) return ReportInvalid(run, problem);
    int64_t r = argument->rows;
    int64_t c = argument->cols;
    if (r < 0 || c < 0 || (r * c > 0 && argument->values == nullptr)) {
      return ReportInvalid(run, "its matrix has no values");
    }
    if (width_ < 0 && Start(r * c) != 0) return 1;
    ++row_;
    if (r * c != width_) {
      return ge_ReportError(0, "ge_ThreadSet", "Size of argument must remain the same");
    }
    if (row_ >= rows_) return 0;  // more threads than launches cannot happen; never write past
    // Column by column of the thread's matrix: element (i, j) to column j*r + i.
    double *target = values_ + static_cast<size_t>(row_) * static_cast<size_t>(width_);
    for (int64_t i = 0; i < r; ++i) {
      for (int64_t j = 0; j < c; ++j) target[j * r + i] = argument->values[i * c + j];
    }
    return 0;
  }

  // Stores the rows as the batch's result global; 0 x 0 when no thread was
  // gathered.
  int Store() {
    int rows = width_ < 0 ? 0 : rows_;
    int cols = width_ < 0 ? 0 : static_cast<int>(width_);
    if (ge_MatPut(g_exec.batchResultName, rows, cols, values_) != 0) {
      return ge_ReportEngineError("ge_ThreadSet");
    }
    return 0;
  }

 private:
  // The descriptor of the batch argument in a result list, or null with
  // what is wrong: the list is missing, too short or the argument is no
  // matrix.
  static const GAUSS_ArgDescriptor_t *BatchArgument(int listId, const char **problem) {
    *problem = "its result list does not exist";
    if (listId < 1 || listId > ge::core::kMaxArgListId) return nullptr;
    ge::core::ArgListSlot &slot = ge::core::ArgList(listId);
    const GAUSS_ArgList_t *list = slot.resultList;
    int n = g_exec.batchArgIndex;
    if (slot.created == 0 || list == nullptr) return nullptr;
    *problem = "its result list is shorter";
    if (n > list->count) return nullptr;
    const GAUSS_ArgDescriptor_t &argument = list->descriptors[n - 1];
    *problem = "it is not a matrix";
    return argument.type == GAUSS_TYPE_MATRIX ? &argument : nullptr;
  }

  // "Invalid argument", naming the thread, the argument and what is wrong.
  static int ReportInvalid(const ThreadRun &run, const char *problem) {
    char text[160];
    snprintf(text, sizeof text, "Invalid argument %d of thread # %u: %s", g_exec.batchArgIndex,
             static_cast<unsigned>(run.slotIndex), problem);
    return ge_ReportError(0, "ge_ThreadSet", text);
  }

  int Start(int64_t width) {
    rows_ = g_exec.threadCount;
    if (width > INT32_MAX || rows_ < 0 || (width > 0 && rows_ > INT32_MAX / width)) {
      return ge_ReportError(0, "ge_ThreadSet", "Invalid argument");
    }
    width_ = width;
    size_t count = static_cast<size_t>(rows_) * static_cast<size_t>(width_);
    values_ = static_cast<double *>(calloc(count > 0 ? count : 1, sizeof(double)));
    if (values_ == nullptr) return ge_ReportError(ENOMEM, "ge_ThreadSet", "");
    return 0;
  }

  double *values_ = nullptr;
  int64_t width_ = -1;  // fixed by the first gathered thread
  int rows_ = 0;
  int row_ = -1;
};

// Collects one joined run: its framed output, then its row.
int CollectRun(ThreadRun &run, Gathering &gathering) {
  if (run.outputLength > 0) {
    char header[64];
    snprintf(header, sizeof header, "\nOutput from Thread # %u\n",
             static_cast<unsigned>(run.slotIndex));
    ge_OutputAppend(header);
    if (ge::exec::CollectOutput(run, "ge_ThreadSet") != 0) return 1;
    ge_OutputAppend("\nEnd of Thread Output\n");
  }
  if (g_exec.batchArgIndex > 0) return gathering.AddRowFrom(run);
  return 0;
}

int End() {
  if (g_exec.threadCount == -1) {
    return ge_ReportError(0, "ge_ThreadSet", "cannot collect since threading not set");
  }
  g_exec.execMode = ge::exec::kCollecting;
  Gathering gathering;
  for (int slot = 0; slot < ge::exec::kSlotCount; ++slot) {
    if (g_exec.slotRunning[slot] != 1) continue;
    ge::exec::RunPtr run = ge::exec::SlotRun(slot);
    if (run == nullptr) continue;
    int joined = ge::exec::JoinRun(*run);
    if (joined != 0) return ge_ReportError(joined, "ge_ThreadSet: pthread_join error", "");
    g_exec.slotRunning[slot] = 0;
    if (CollectRun(*run, gathering) != 0) return 1;
  }
  if (g_exec.batchArgIndex > 0 && gathering.Store() != 0) return 1;
  ge::exec::JoinEndedAbandonedRuns();  // threads detached earlier give their stacks back
  g_exec.execMode = ge::exec::kIdle;
  g_exec.threadCount = -1;
  return 0;
}

}  // namespace

GE_API(int) ge_ThreadSet(int type, char *name, int argIndex) {
  switch (type) {
    case kBegin:
      return Begin(name, argIndex);
    case kEnd:
      return End();
    default:
      return ge_ReportError(0, "ge_ThreadSet", "Program Error");
  }
}
