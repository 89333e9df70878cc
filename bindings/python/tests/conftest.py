"""Fixtures: the library under test (VANTREL_GE_LIBRARY, which the ctest
registration sets to the build's library), a workspace per test, and the
two ways of handing values over: NumPy arrays and plain lists."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import vantrel_ge  # noqa: E402
from vantrel_ge import config  # noqa: E402

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
HEADER = os.path.join(REPOSITORY, "include", "vantrel_ge.h")


@pytest.fixture(scope="session")
def library():
    if not os.environ.get("VANTREL_GE_LIBRARY"):
        pytest.fail("set VANTREL_GE_LIBRARY to the built library (ctest does)")
    return vantrel_ge.load()


@pytest.fixture(scope="session")
def engine(library):
    return vantrel_ge.Engine(library=library)


@pytest.fixture(params=["numpy", "lists"])
def arrays(request, monkeypatch):
    """Runs a test once with NumPy and once as if NumPy were absent."""
    if request.param == "lists":
        monkeypatch.setattr(config, "numpy", None)
    monkeypatch.setattr(config.settings, "use_numpy", request.param == "numpy")
    return request.param


@pytest.fixture
def ws(engine, arrays):
    workspace = engine.workspace()
    yield workspace
    workspace.close()


def as_lists(value):
    """A matrix result as a list of rows, whichever form it came in."""
    return value.tolist() if hasattr(value, "tolist") else value
