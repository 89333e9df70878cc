"""batch_map on a real Dask LocalCluster of 4 worker processes: the rows
match the library's threaded batch in this process bit for bit, a worker
killed in the middle of a batch loses nothing, and a failed call is named
while the others come back."""

import os
import signal
import threading
import time

import pytest

import vantrel_ge

distributed = pytest.importorskip(
    "distributed", reason="Dask distributed is missing (Debian: python3-distributed)")
numpy = pytest.importorskip("numpy")

WORKERS = 4
SETUP = """
proc (1) = simulate(k);
  local x;
  rndseed k;
  x = rndn(30, 30);
  retp(meanc(inv(x'x + eye(30))) | k);
endp;
proc (1) = slow(k);
  local x, i;
  rndseed k;
  i = 0;
  do while i < 20;
    x = inv(rndn(40, 40) + 40 * eye(40));
    i = i + 1;
  endo;
  retp(sumc(x)');
endp;
proc (1) = fails_at(k, bad);
  if k == bad; retp(no_such_procedure(k)); endif;
  retp(k * 2);
endp;
"""


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


def bits(matrix):
    return matrix.view(numpy.uint64)


def threaded_batch(procedure, arguments):
    """The library's own gathered matrix of one threaded batch here."""
    ws = vantrel_ge.Engine().workspace()
    try:
        ws.run(SETUP)
        with ws.batch("gathered", argument=1) as batch:
            for k in arguments:
                batch.call(procedure, k)
        return batch.result
    finally:
        ws.close()


def test_a_thousand_calls_match_the_threaded_batch_bit_for_bit(client):
    expected = threaded_batch("simulate", range(1, 1001))
    mapped = vantrel_ge.batch_map("simulate", range(1, 1001), setup=SETUP, client=client)
    assert mapped.failures == [] and mapped.tasks == 16
    assert mapped.matrix.shape == (1000, 31)
    assert numpy.array_equal(bits(mapped.matrix), bits(expected))
    here = vantrel_ge.batch_map("simulate", range(1, 1001), setup=SETUP)
    assert numpy.array_equal(bits(here.matrix), bits(expected))


def test_a_failed_call_is_named_and_the_others_come_back(client):
    calls = [(k, 37) for k in range(1, 101)]
    mapped = vantrel_ge.batch_map("fails_at", calls, setup=SETUP, client=client, chunk_size=7)
    assert [(f.call, f.arguments) for f in mapped.failures] == [(36, (37, 37))]
    assert "Undefined function or procedure: no_such_procedure" in mapped.failures[0].text
    column = mapped.matrix[:, 0]
    assert numpy.isnan(column[36])
    assert numpy.array_equal(numpy.delete(column, 36), [2.0 * k for k in range(1, 101) if k != 37])


def test_setup_that_fails_on_the_workers_raises_its_error_text_here(client):
    with pytest.raises(vantrel_ge.VantrelError) as raised:
        vantrel_ge.batch_map("simulate", range(3), setup=SETUP + " x = undefined_global + 1;",
                             client=client)
    assert "undefined_global" in raised.value.text and raised.value.operation == "ge_Exec"


def test_a_worker_killed_in_the_middle_of_a_batch_loses_nothing(client):
    calls = list(range(1, 401))
    expected = vantrel_ge.batch_map("slow", calls, setup=SETUP).matrix
    pids_before = client.run(os.getpid)
    outcome = {}
    runner = threading.Thread(target=lambda: outcome.update(
        result=vantrel_ge.batch_map("slow", calls, setup=SETUP, client=client, chunk_size=5)))
    runner.start()
    victim = None
    deadline = time.monotonic() + 30
    while victim is None and time.monotonic() < deadline:
        busy = [address for address, keys in client.processing().items() if keys]
        victim = busy[0] if busy else None
        time.sleep(0.01)
    assert victim is not None, "no worker took a task"
    os.kill(pids_before[victim], signal.SIGKILL)
    runner.join(120)
    assert not runner.is_alive()
    mapped = outcome["result"]
    assert mapped.failures == []
    assert numpy.array_equal(bits(mapped.matrix), bits(expected))
    client.wait_for_workers(WORKERS, timeout=30)
    assert pids_before[victim] not in client.run(os.getpid).values()
