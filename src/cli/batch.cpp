#include "batch.h"

#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge_text.h"
#include "csv_output.h"
#include "results.h"
#include "vantrel_ge.h"

namespace cli {
namespace {

constexpr int kMatrixType = 6;

// What one call left in its result list.
struct CallResult {
  bool ok = false;
  std::string problem;         // why the row is missing, when it is not the call itself
  std::vector<double> values;  // column by column of the call's matrix
};

int FinishedCalls(int count) {
  int finished = 0;
  for (int slot = 1; slot <= count; ++slot) {
    int exists = 0, detached = 0, ended = 0;
    ge_ThreadInfo(slot, &exists, &detached, &ended);
    finished += ended;
  }
  return finished;
}

// Waits until every call has ended, showing on standard error how many have
// when `show` is set. Collecting only then matters: a starting call empties
// the bridge's error text, so a report made while calls still start may be
// gone before it is read.
void WaitForCalls(int count, bool show) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point shownAt = Clock::now() - std::chrono::seconds(1);
  int shown = -1;
  for (int finished = FinishedCalls(count);; finished = FinishedCalls(count)) {
    if (show && finished != shown && Clock::now() - shownAt >= std::chrono::milliseconds(100)) {
      fprintf(stderr, "\rbatch: %d of %d calls finished", finished, count);
      shown = finished;
      shownAt = Clock::now();
    }
    if (finished == count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (show) fprintf(stderr, "\rbatch: %d of %d calls collected \n", count, count);
}

// Collects every call. A collection stops at the first call it cannot
// collect and leaves the others for the next one, so it is repeated until
// one succeeds; each failed call is one more collection at most. The
// reports of the failed collections are kept in *reports.
bool CollectAll(int count, std::string *reports) {
  char noName[1] = "";
  for (int attempt = 0; attempt <= count; ++attempt) {
    if (ge_ThreadSet(2, noName, 0) == 0) return true;
    *reports += TakeErrorText();
  }
  return false;
}

// The first result of call `call`, read from its own result list: a call
// that failed has left the list empty.
CallResult ResultOf(int call) {
  CallResult result;
  int type = 0, rows = 0, cols = 0, size = 0, attr = 0;
  if (ge_ArgInfo(call, 1, &type, &rows, &cols, &size, &attr) != 0) return result;
  if (type != kMatrixType) {
    result.problem = "its first result is not a matrix";
    return result;
  }
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (ge_MatGetArgSized(call, 1, values.data(), static_cast<int>(values.size()), &rows, &cols) !=
      0) {
    result.problem = "its first result cannot be read";
    return result;
  }
  // A row reads the matrix's first column from top to bottom, then its
  // second column, and so on: the layout of the bridge's gathered matrix.
  result.values.resize(values.size());
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      result.values[static_cast<size_t>(j) * rows + i] = values[static_cast<size_t>(i) * cols + j];
    }
  }
  result.ok = true;
  return result;
}

// The rows of all calls; a failed call's row is as wide as the others, all
// missing. Failures go to *failures, one line each.
std::string RowsOf(std::vector<CallResult> &results, std::vector<std::string> *failures) {
  int width = -1, widthCall = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    CallResult &result = results[k];
    int call = static_cast<int>(k) + 1;
    if (result.ok && width < 0) {
      width = static_cast<int>(result.values.size());
      widthCall = call;
    } else if (result.ok && static_cast<int>(result.values.size()) != width) {
      result.ok = false;
      result.problem = "its first result has " + std::to_string(result.values.size()) +
                       " values where call " + std::to_string(widthCall) + "'s has " +
                       std::to_string(width);
    }
    if (!result.ok) {
      failures->push_back("call " + std::to_string(call) + " failed" +
                          (result.problem.empty() ? "" : ": " + result.problem));
    }
  }
  if (width < 0) return "";
  std::string csv;
  double missing = 0;
  ge_MissVal(&missing);
  for (const CallResult &result : results) {
    std::vector<double> row =
        result.ok ? result.values : std::vector<double>(static_cast<size_t>(width), missing);
    csv += MatrixCsv(1, width, row);
  }
  return csv;
}

}  // namespace

BatchOutcome CallBatch(const std::string &procedure, int count, bool showProgress) {
  BatchOutcome outcome;
  // Call k reads its argument from list k and leaves its results there.
  for (int k = 1; k <= count; ++k) {
    double argument = k;
    if (ge_CreateArgList(k) != 0 || ge_MatPutArg(k, 0, 1, 1, &argument) != 0) {
      outcome.startFailure = "preparing the argument list of call " + std::to_string(k);
      return outcome;
    }
  }
  // Nothing gathered by the bridge: the rows are read from each call's list.
  char noName[1] = "";
  if (ge_ThreadSet(1, noName, 0) != 0) {
    outcome.startFailure = "arming the batch";
    return outcome;
  }
  std::string name = procedure;
  for (int k = 1; k <= count; ++k) {
    if (ge_Exec(name.data(), k, k, 2) != 0) {
      outcome.startFailure = "starting call " + std::to_string(k);
      WaitForCalls(k - 1, false);
      ge_ThreadCloseall();
      return outcome;
    }
  }
  WaitForCalls(count, showProgress);
  std::string reports = TakeErrorText();
  outcome.collected = CollectAll(count, &reports);
  PrintCapturedOutput();

  std::vector<CallResult> results;
  for (int k = 1; k <= count; ++k) results.push_back(ResultOf(k));
  ge_ErrorClear();  // the refusals of the empty lists just read
  outcome.csv = RowsOf(results, &outcome.failures);
  outcome.reports = DistinctReports(reports);
  return outcome;
}

int RunBatch(const Options &options) {
  const std::string &procedure = options.batch.name;
  BatchOutcome outcome = CallBatch(procedure, options.batchCount, options.batchCount >= 16);
  if (!outcome.startFailure.empty()) return ReportFailure(outcome.startFailure);
  for (const std::string &report : outcome.reports) fprintf(stderr, "%s\n", report.c_str());
  if (!outcome.collected) fprintf(stderr, "vantrel: the batch could not be collected\n");
  for (const std::string &failure : outcome.failures) {
    fprintf(stderr, "vantrel: %s\n", failure.c_str());
  }
  int status = outcome.collected && outcome.failures.empty() ? 0 : 1;
  if (options.batch.file.empty()) {
    printf("--- batch %s ---\n%s", procedure.c_str(), outcome.csv.c_str());
    fflush(stdout);
  } else {
    std::string error;
    if (!WriteTextFile(options.batch.file, outcome.csv, &error)) {
      fprintf(stderr, "vantrel: %s\n", error.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace cli
