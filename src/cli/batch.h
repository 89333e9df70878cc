// The batch of vantrel: N calls of one procedure as threaded runs, one
// result list per call, and one CSV row per call.
#ifndef VANTREL_CLI_BATCH_H
#define VANTREL_CLI_BATCH_H

#include <string>
#include <vector>

#include "options.h"

namespace cli {

// What a batch left: the bridge's reports (each once), one line per failed
// call, and the rows of all calls as CSV.
struct BatchOutcome {
  std::string startFailure;  // set when the batch could not be started
  bool collected = false;
  std::vector<std::string> reports;
  std::vector<std::string> failures;  // "call k failed[: why]"
  std::string csv;
};

// Calls `procedure` `count` times as a threaded batch, call k with the scalar
// k in argument list k, in the current workspace; prints the calls' output
// on standard output and, with `showProgress`, the progress on standard
// error. The rows of failed calls hold missing values.
BatchOutcome CallBatch(const std::string &procedure, int count, bool showProgress);

// Calls options.batch.name options.batchCount times as a threaded batch,
// call k with the scalar k in argument list k, and writes each call's first
// result as row k. A call that failed (or whose first result is no matrix
// of the common size) is reported on a line of its own, and its row holds
// missing values. Returns the exit status: 0, or 1 when anything failed.
int RunBatch(const Options &options);

}  // namespace cli

#endif
