"""Each module entry under each failing allocation in turn: the 1st, the
2nd, ... allocation that the entry makes fails, each time in a fresh
interpreter, until the entry has long stopped noticing. That runs every
failure path of the entry."""

import subprocess
import sys

import pytest

ENTRY_UNDER_FAILING_ALLOCATION = r"""
import ctypes, importlib.util, shutil, sys, tempfile, _testcapi

name, start = sys.argv[1], int(sys.argv[2])
if name == "_testcapi":
    # A copy of its own, so that the entry readies its static types again
    # instead of finding the imported module's ones ready.
    path = shutil.copy(_testcapi.__file__, tempfile.mkdtemp())
else:
    path = importlib.util.find_spec(name).origin
entry = getattr(ctypes.PyDLL(path), "PyInit_" + name)
entry.restype = ctypes.py_object
entry.argtypes = []
# The entry is called directly, not through the import machinery, so that
# only the entry (and the few allocations ctypes makes around the call) sees
# the failure: the loader's bookkeeping after a single-phase entry returns
# crashes on a failed allocation in CPython 3.13 to 3.15 whatever the module.
_testcapi.set_nomemory(start, start + 1)
try:
    entry()
    outcome = "ok"
except MemoryError:
    outcome = "MemoryError"
except Exception as error:
    if name != "_testcapi":
        raise
    outcome = type(error).__name__
finally:
    _testcapi.remove_mem_hooks()
if name != "_testcapi":
    # A failed entry leaves nothing behind: an import runs it again and
    # publishes a class that the module really raises.
    module = __import__(name)
    assert module.GraphicsError.__module__ == "quorvane.GraphicsError"
    if name == "Arcwright":
        try:
            module.bezier_curve(0.5, ())
        except module.GraphicsError:
            pass
        else:
            raise AssertionError("no GraphicsError")
    else:
        assert module.ColourHex(b"#ff8000").red == 255
print(outcome)
"""


def sweep(name, stop_at_crash=False):
    """{start: outcome} for starts 0, 1, 2, ... until 40 entries in a row
    have succeeded; a crash is the child's stderr."""
    outcomes = {}
    start = successes_in_a_row = 0
    while successes_in_a_row < 40:
        result = subprocess.run(
            [sys.executable, "-X", "dev", "-c", ENTRY_UNDER_FAILING_ALLOCATION,
             name, str(start)],
            capture_output=True, text=True, timeout=60,
        )
        if result.returncode < 0:
            outcomes[start] = "crash (signal %d): %s" % (
                -result.returncode, result.stderr[-2000:])
            if stop_at_crash:
                break
            successes_in_a_row = 0
        else:
            assert result.returncode == 0, (name, start, result.stderr[-3000:])
            outcomes[start] = result.stdout.split()[-1]
            successes_in_a_row = (successes_in_a_row + 1
                                  if outcomes[start] == "ok" else 0)
        start += 1
        assert start < 10000, name
    return outcomes


def crashes(outcomes):
    return {start: outcome for start, outcome in outcomes.items()
            if outcome.startswith("crash")}


@pytest.mark.parametrize("name", ["Arcwright", "Tintwell"])
def test_entry_survives_each_failing_allocation(name):
    pytest.importorskip("ctypes")
    pytest.importorskip("_testcapi")
    outcomes = sweep(name)
    assert "MemoryError" in outcomes.values(), outcomes
    ours = crashes(outcomes)
    if ours:
        # Tell an interpreter that crashes on a failed allocation in its own
        # type and module set-up (CPython 3.13.0 does, inside PyType_Ready)
        # from a module that crashes: the interpreter's own test module goes
        # through the same injection. Only where it crashes too is this a
        # skip; anywhere else a crash is ours and fails the test.
        probe = crashes(sweep("_testcapi", stop_at_crash=True))
        assert probe, "crashed at start(s) %s; the interpreter's own " \
            "_testcapi entry survives the same injection:\n%s" % (
                sorted(ours), next(iter(ours.values())))
        pytest.skip(
            "this interpreter crashes under a failing allocation in its own "
            "module set-up: its _testcapi entry crashed at start %d, %s at "
            "start(s) %s" % (min(probe), name, sorted(ours)))
