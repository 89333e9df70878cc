// The batch of vantrel: N calls of one procedure as threaded runs, one
// result list per call, and one CSV row per call.
#ifndef VANTREL_CLI_BATCH_H
#define VANTREL_CLI_BATCH_H

#include "options.h"

namespace cli {

// Calls options.batch.name options.batchCount times as a threaded batch,
// call k with the scalar k in argument list k, and writes each call's first
// result as row k. A call that failed (or whose first result is no matrix
// of the common size) is reported on a line of its own, and its row holds
// missing values. Returns the exit status: 0, or 1 when anything failed.
int RunBatch(const Options &options);

}  // namespace cli

#endif
