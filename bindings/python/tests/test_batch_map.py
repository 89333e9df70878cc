"""batch_map in this process: the calls run as the library's threaded
batches, and their rows come back in call order exactly as the library's
own gathering lays them out; failed calls are named with their error text
while the others still come back."""

import math

import pytest

import vantrel_ge
from conftest import as_lists
from vantrel_ge import mapping

SETUP = """
proc (1) = draws(k);
  rndseed k;
  print "call" k;
  retp(rndu(2, 3));
endp;
proc (1) = picky(k);
  local x;
  if k == 3; x = undefined_procedure(k); endif;
  if k == 5; retp("text"); endif;
  if k == 6; retp(ones(1, 4)); endif;
  retp(k ~ k * 10);
endp;
"""


def test_rows_match_the_librarys_gathering_bit_for_bit(engine):
    import numpy
    ws = engine.workspace()
    ws.run(SETUP)
    with ws.batch("gathered", argument=1) as batch:
        for k in range(1, 41):
            batch.call("draws", k)
    ws.close()
    mapped = vantrel_ge.batch_map("draws", range(1, 41), setup=SETUP)
    assert mapped.failures == []
    assert mapped.matrix.shape == (40, 6)
    assert numpy.array_equal(mapped.matrix.view(numpy.uint64),
                             batch.result.view(numpy.uint64))
    assert mapped.outputs[0] == "call      1.00000000\n"
    assert mapped.outputs[39] == "call     40.00000000\n"


def test_more_calls_than_one_batch_holds_run_as_successive_batches(arrays):
    count = mapping.MAX_BATCH_CALLS + 5
    mapped = vantrel_ge.batch_map("picky", [(k + 10,) for k in range(count)], setup=SETUP)
    rows = as_lists(mapped.matrix)
    assert len(rows) == count and mapped.failures == []
    assert rows[0] == [10, 100] and rows[-1] == [count + 9, (count + 9) * 10]


def test_failed_calls_are_named_with_their_reason_and_the_others_come_back(arrays):
    mapped = vantrel_ge.batch_map("picky", range(1, 8), setup=SETUP)
    rows = as_lists(mapped.matrix)
    assert [failure.call for failure in mapped.failures] == [2, 4, 5]
    undefined, text, wider = mapped.failures
    assert "Undefined function or procedure: undefined_procedure" in undefined.text
    assert undefined.arguments == (3,)
    assert str(undefined).startswith("call 2 failed: ")
    assert text.text == "its first result is not a matrix"
    assert wider.text == "its first result has 4 values where call 0's has 2"
    assert [rows[k] for k in (0, 1, 3, 6)] == [[1, 10], [2, 20], [4, 40], [7, 70]]
    for k in (2, 4, 5):
        assert all(math.isnan(value) for value in rows[k])


def test_arguments_are_argument_lists_or_single_values(engine):
    setup = "proc (1) = scaled(x, f); retp(x * f); endp; proc (1) = neg(x); retp(-x); endp;"
    assert vantrel_ge.batch_map("scaled", [(1, 2), [3, 4]], setup=setup).matrix.tolist() == [
        [2], [12]]
    assert vantrel_ge.batch_map("neg", [5, 7.5], setup=setup).matrix.tolist() == [[-5], [-7.5]]


@pytest.mark.parametrize("calls, workers, size", [
    (0, 4, 1),
    (1, 4, 1),
    (1000, 4, 63),     # four chunks a worker
    (1000, 1, 250),
    (100000, 4, 1023),  # never more than one threaded batch holds
])
def test_default_chunk_size(calls, workers, size):
    assert mapping.default_chunk_size(calls, workers) == size


def test_progress_counts_finished_calls_across_successive_batches(engine):
    ws = engine.workspace()
    ws.run(SETUP)
    seen = []
    count = mapping.MAX_BATCH_CALLS + 7
    result = mapping.map_in_workspace(ws, "picky", [(10,)] * count,
                                      on_progress=lambda done, total: seen.append((done, total)))
    ws.close()
    assert result.failures == [] and len(result.matrix) == count
    assert {total for _, total in seen} == {count}
    done = [d for d, _ in seen]
    assert done == sorted(done) and done[-1] == count
    assert mapping.MAX_BATCH_CALLS in done, "the first batch is counted whole before the second"
