"""Each module entry under each failing allocation in turn: the 1st, the
2nd, ... allocation that the entry makes fails, each time on a fresh copy of
the module's shared library, until the entry has long stopped noticing. That
runs every failure path of the entry."""

import subprocess
import sys

import pytest

SWEEP = r"""
import ctypes, importlib.util, os, shutil, sys, tempfile, _testcapi

name, start = sys.argv[1], int(sys.argv[2])
if name == "_testcapi":
    original = _testcapi.__file__
else:
    original = importlib.util.find_spec(name).origin
copies = tempfile.mkdtemp()


def fresh_entry(start):
    # A copy of its own: loaded from another path, the library starts with
    # fresh static data (no error class kept, no type readied yet), exactly
    # as on a first import.
    path = os.path.join(copies, "%d-%s" % (start, os.path.basename(original)))
    shutil.copy(original, path)
    library = ctypes.PyDLL(path)
    os.remove(path)  # the loaded library stays mapped
    entry = getattr(library, "PyInit_" + name)
    entry.restype = ctypes.py_object
    entry.argtypes = []
    return entry


def check_published(module):
    # A module whose functions raise the very class it publishes.
    assert module.GraphicsError.__module__ == "quorvane.GraphicsError"
    if name == "Arcwright":
        try:
            module.bezier_curve(0.5, ())
        except module.GraphicsError:
            return
        raise AssertionError("no GraphicsError")
    assert module.ColourHex(b"#ff8000").red == 255


successes_in_a_row = 0
while successes_in_a_row < 40:
    entry = fresh_entry(start)
    print("start", start, flush=True)
    # The entry is called directly, not through the import machinery, so
    # that only the entry (and the few allocations ctypes makes around the
    # call) sees the failure: the loader's bookkeeping after a single-phase
    # entry returns crashes on a failed allocation in CPython 3.13 to 3.15
    # whatever the module.
    _testcapi.set_nomemory(start, start + 1)
    try:
        module = entry()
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
        # A failed entry leaves nothing behind: the same library's entry
        # runs again and publishes a class that the module really raises.
        check_published(entry() if outcome != "ok" else module)
    print("outcome", start, outcome, flush=True)
    successes_in_a_row = successes_in_a_row + 1 if outcome == "ok" else 0
    start += 1
print("done", flush=True)
"""


def sweep(name, stop_at_crash=False):
    """{start: outcome} for starts 0, 1, 2, ... until 40 entries in a row
    have succeeded; a crash is the stderr of the child that crashed, and the
    sweep goes on in a new child after it."""
    outcomes = {}
    start = 0
    while True:
        result = subprocess.run(
            [sys.executable, "-X", "dev", "-c", SWEEP, name, str(start)],
            capture_output=True, text=True, timeout=600,
        )
        started = None
        for line in result.stdout.splitlines():
            words = line.split()
            if words[0] == "start":
                started = int(words[1])
            elif words[0] == "outcome":
                outcomes[int(words[1])] = words[2]
        if result.returncode == 0 and result.stdout.split()[-1] == "done":
            return outcomes
        assert result.returncode < 0 and started is not None, \
            (name, start, result.stdout[-1000:], result.stderr[-3000:])
        outcomes[started] = "crash (signal %d): %s" % (-result.returncode,
                                                       result.stderr[-2000:])
        if stop_at_crash:
            return outcomes
        start = started + 1
        assert start < 10000, name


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
