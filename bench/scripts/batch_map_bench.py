#!/usr/bin/env python3
"""batch_map on a Dask LocalCluster against the same calls one after another
in one process, and Dask's cost per task.

    VANTREL_GE_LIBRARY=build/native/bin/libvantrel_ge.so \
        /usr/bin/python3 bench/scripts/batch_map_bench.py [--calls 1000] [--workers 4]

Prints the engine time of one call, the times of the sequential calls, of
the threaded batch in this process and of the cluster, the speed-up of the
cluster over the sequential calls next to the goal 0.6 x workers (0.6 x the
cores on a smaller machine), the same calls one a task (one engine thread
per worker), and the overhead of one task (a chunk of one call that does
nothing): the workers' time and the wall time per task, and what running
that call as a threaded batch costs in this process.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bindings", "python"))

import numpy  # noqa: E402

import vantrel_ge  # noqa: E402

# About 7 ms of engine work a call: 60 inverses of a 40 x 40 matrix.
SETUP = """
proc (1) = work(k);
  local x, i;
  rndseed k;
  i = 0;
  do while i < 60;
    x = inv(rndn(40, 40) + 40 * eye(40));
    i = i + 1;
  endo;
  retp(sumc(x)');
endp;
proc (1) = nothing(k); retp(k); endp;
"""


def timed(action):
    start = time.perf_counter()
    value = action()
    return time.perf_counter() - start, value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--empty-tasks", type=int, default=400)
    options = parser.parse_args()
    from distributed import Client, LocalCluster

    calls = list(range(1, options.calls + 1))
    ws = vantrel_ge.Engine().workspace()
    ws.run(SETUP)
    sequential, _ = timed(lambda: [ws.call("work", k) for k in calls])
    here, local = timed(lambda: vantrel_ge.batch_map("work", calls, setup=SETUP))

    cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=40)
    with Client(cluster) as client:
        vantrel_ge.batch_map("nothing", range(options.workers * 4), setup=SETUP, client=client,
                             chunk_size=1)  # every worker has loaded the library and set up
        spread, mapped = timed(lambda: vantrel_ge.batch_map("work", calls, setup=SETUP,
                                                            client=client))
        singly, one_each = timed(lambda: vantrel_ge.batch_map("work", calls, setup=SETUP,
                                                              client=client, chunk_size=1))
        empty, _ = timed(lambda: vantrel_ge.batch_map(
            "nothing", range(options.empty_tasks), setup=SETUP, client=client, chunk_size=1))
    cluster.close()
    alone, _ = timed(lambda: [vantrel_ge.batch_map("nothing", [k], setup=SETUP)
                              for k in range(options.empty_tasks)])

    for result in (mapped, one_each):
        assert result.failures == [] and numpy.array_equal(
            result.matrix.view(numpy.uint64), local.matrix.view(numpy.uint64))
    cores = os.cpu_count() or 1
    goal = 0.6 * min(options.workers, cores)
    print("calls                         %d, %.2f ms of engine work each"
          % (len(calls), 1000 * sequential / len(calls)))
    print("one after another, 1 process  %.3f s" % sequential)
    print("threaded batch, 1 process     %.3f s (speed-up %.2f)" % (here, sequential / here))
    print("Dask, %d workers, %d tasks    %.3f s (speed-up %.2f, goal >= %.1f)"
          % (options.workers, mapped.tasks, spread, sequential / spread, goal))
    print("Dask, %d workers, 1 call/task %.3f s (speed-up %.2f: one engine thread a worker)"
          % (options.workers, singly, sequential / singly))
    print("overhead per task             %.2f ms of a worker, %.2f ms of wall time "
          "(%d tasks of one empty call)" % (1000 * empty * options.workers / options.empty_tasks,
                                            1000 * empty / options.empty_tasks,
                                            options.empty_tasks))
    print("  of which the batch of one   %.2f ms (the same call as a threaded batch here)"
          % (1000 * alone / options.empty_tasks))
    return 0 if sequential / spread >= goal else 1


if __name__ == "__main__":
    sys.exit(main())
