"""Every module entry and every call under each failing allocation in turn:
the 1st, the 2nd, ... allocation fails, one at a time, until the entry or
the call has long stopped noticing. That runs every failure path: each must
end in MemoryError (or, where the failure hits the composing of one of the
module's own messages, in the module's error with the MemoryError as its
context), never in a crash, a wrong result or, on a debug interpreter, a
leaked reference.

A crash fails the test unless it is provably the interpreter's: its
innermost frame (from a batch backtrace of gdb) lies in the interpreter, and
the interpreter's own test module, _testcapi, crashes in that very function
under the same injection. A crash in our code, or one that gdb cannot place,
is never excused."""

import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

TESTS = os.path.dirname(os.path.abspath(__file__))

ENTRY_SWEEP = r"""
import ctypes, gc, importlib.util, os, shutil, sys, tempfile, _testcapi

name, start = sys.argv[1], int(sys.argv[2])
if name == "_testcapi":
    original = _testcapi.__file__
else:
    original = importlib.util.find_spec(name).origin
copies = tempfile.mkdtemp()
total = getattr(sys, "gettotalrefcount", lambda: 0)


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


def census():
    # What entries leave alive: error classes (each copy's static holds the
    # one its successful entry made) and module objects (none is held).
    gc.collect()
    found = [0, 0]
    for kept in gc.get_objects():
        # Not every type has a __module__: CPython 3.14 keeps some that
        # raise AttributeError for it.
        if isinstance(kept, type) and getattr(
                kept, "__module__", None) == "quorvane.GraphicsError":
            found[0] += 1
        elif type(kept) is type(sys) and getattr(kept, "__name__", None) in (
                "ArcwrightModule", "TintwellModule"):
            found[1] += 1
    return found


def entry_outcome(entry):
    # The entry is called directly, not through the import machinery, so
    # that only the entry (and the few allocations ctypes makes around the
    # call) sees the failure: the loader's bookkeeping after a single-phase
    # entry returns crashes on a failed allocation in CPython 3.13 to 3.15
    # whatever the module.
    _testcapi.set_nomemory(start, start + 1)
    try:
        try:
            module = entry()
        finally:
            _testcapi.remove_mem_hooks()
    except MemoryError:
        return "MemoryError", None
    except Exception as error:
        if name != "_testcapi":
            raise
        return type(error).__name__, None
    return "ok", module


def failing_again(entry, times):
    # The same library's entry under the same injection, again and again:
    # the interpreter's first-time caches stay, so a failure that repeats
    # takes no reference it does not release.
    return all(entry_outcome(entry)[0] == "MemoryError" for _ in range(times))


held = 0
successes_in_a_row = 0
while successes_in_a_row < 40:
    entry = fresh_entry(start)
    print("start", start, flush=True)
    outcome, module = entry_outcome(entry)
    if name != "_testcapi":
        # Only the curve module: a static type that a failed PyType_Ready
        # left half made keeps references each time it is readied again.
        if outcome != "ok" and name == "Arcwright" and total() and \
                failing_again(entry, 2):
            # A partly made module is freed by the collector: it and its
            # functions refer to each other.
            gc.collect()
            before = total()
            if failing_again(entry, 4):
                gc.collect()
                if total() - before >= 4:
                    print("leak", start, total() - before, flush=True)
        # A failed entry leaves nothing behind: the same library's entry
        # runs again and publishes a class that the module really raises.
        check_published(entry() if outcome != "ok" else module)
        module = None
        # Each copy's static holds the error class its successful entry
        # made; nothing else is kept, no module at all.
        held += 1
        classes, modules = census()
        if classes != held or modules:
            print("kept", start, classes - held, modules, flush=True)
            held = classes
    print("outcome", start, outcome, flush=True)
    successes_in_a_row = successes_in_a_row + 1 if outcome == "ok" else 0
    start += 1
print("done", flush=True)
"""

# Every public function and colour constructor, with arguments that reach
# each of its allocations: the fast paths and the parser's or the slots'
# path, closed forms, Bernstein sums, rational curves, parameters from
# lists, generators and buffers, and each error whose message is composed.
# A row is the function's name and its arguments, as the source of a call's
# argument list, made anew (outside the injection) for every call.
CALLS = [
    ("factorial", "25"),
    ("factorial", "Int(25)"),
    ("factorial", "1, 2"),
    ("combination", "20, 10"),
    ("combination", "20, Index(10)"),
    ("combination", "100, 50"),
    ("bernstein_polynomial", "3, 7, 0.25"),
    ("bernstein_polynomial", "3, 7, Float(0.25)"),
    ("bernstein_polynomial", "0, 66, 0.5"),
    ("bezier_curve", "0.3, [[0, 0], [1.5, 2], [Index(3), 4]]"),
    ("bezier_curve", "0.3, SIX"),
    ("bezier_curve", "0.3, SIX + [[True, 1.0]]"),
    ("bezier_curve", "Float(0.3), SIX"),
    ("bezier_curve", "0.5, (1, 2)"),
    ("bezier_curve", "0.5, [[0, 0]] * 21"),
    ("bezier_curve", "0.5, [[0, 0], (1, 1)]"),
    ("bezier_curve", "0.5, [[0, 'a'], [1, 1]]"),
    ("bezier_curve", "0.5, [[0], [1, 1]]"),
    ("bezier_curve", "0.5, SIX[:5] + [(5, 5)]"),
    ("bezier_curve", "0.5, SIX[:5] + [['x', 5]]"),
    ("bezier_curve", "0.5, [[0, 2**64], [1, 1]]"),
    ("rational_bezier_curve",
     "0.5, [[0, 0], [10, 10.5], [Index(20), 0]], [1.0, 2.0, 1.0]"),
    ("rational_bezier_curve", "Float(0.5), [[0, 0], [1, 2]], [1.0, 2.0]"),
    ("rational_bezier_curve", "0.5, (), []"),
    ("rational_bezier_curve", "0.5, [], ()"),
    ("rational_bezier_curve", "0.5, [[0, 0]], []"),
    ("rational_bezier_curve", "0.5, [(0, 0)], [1.0]"),
    ("rational_bezier_curve", "0.5, [[0, 0]], [1]"),
    ("rational_bezier_curve", "0.5, [['x', 0]], [1.0]"),
    ("rational_bezier_curve", "0.5, []"),
    ("bezier_curve_points", "[0.0, 0.5, Float(1.0)], SIX"),
    ("bezier_curve_points", "[0.0, Real(0.5)], [[0, 0], [1.5, 2], [4, 4]]"),
    ("bezier_curve_points", "(k / 4 for k in range(5)), [[0, 0], [Index(3), 4]]"),
    ("bezier_curve_points", "array('d', [0.1, 0.9]), SIX"),
    ("bezier_curve_points", "memoryview(array('f', [0.1, 0.5]))[::-1], SIX[:3]"),
    ("bezier_curve_points", "array('b', [1, 2]), SIX"),
    ("bezier_curve_points", "[0.5, 'x'], SIX"),
    ("bezier_curve_points", "(t for t in [0.5, None]), SIX"),
    ("bezier_curve_points", "5, SIX"),
    ("bezier_curve_points", "[0.5], SIX[:5] + [['x', 5]]"),
    ("bezier_curve_points", "[0.5]"),
    ("rational_bezier_curve_points",
     "[0.0, 0.5], [[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0]"),
    ("rational_bezier_curve_points", "array('d', [0.5, 0.25]), SIX, [1.0] * 6"),
    ("rational_bezier_curve_points", "iter([0.5]), [[0, 0]], [1.0]"),
    ("rational_bezier_curve_points", "[0.5], [[0, 0]], [1]"),
    ("bezier_curve_points_into", "[0.0, 0.5, Float(1.0)], SIX, array('f', [0.0] * 6)"),
    ("bezier_curve_points_into",
     "(k / 100 for k in range(100)), [[0, 0], [Index(3), 4]], array('d', [0.0] * 200)"),
    ("bezier_curve_points_into",
     "memoryview(array('d', [0.1, 0.9]))[::-1], SIX, array('f', [0.0] * 4)"),
    ("bezier_curve_points_into",
     "*(lambda out: (memoryview(out)[:2], SIX, out))(array('d', [0.25, 0.75, 0, 0]))"),
    ("bezier_curve_points_into", "[0.5], SIX, [0.0, 0.0]"),
    ("bezier_curve_points_into", "[0.5], SIX, bytes(8)"),
    ("bezier_curve_points_into", "[0.5], SIX, array('i', [0, 0])"),
    ("bezier_curve_points_into", "[0.5], SIX, memoryview(array('f', [0.0] * 4))[::2]"),
    # Strides beyond the small ints, whose objects are allocated; parameters
    # read in place, which nothing stops but the refusal itself.
    ("bezier_curve_points_into",
     "array('d', [0.5]), SIX, memoryview(array('f', [0.0] * 400))[::200]"),
    ("bezier_curve_points_into", "array('f', [0.5]), SIX, array('i', [0, 0])"),
    ("bezier_curve_points_into", "array('d', [0.5]), SIX, bytes(8)"),
    ("bezier_curve_points_into", "[0.5, 0.5], SIX, array('f', [0.0] * 2)"),
    ("bezier_curve_points_into", "[0.5, 'x'], SIX, array('f', [0.0] * 4)"),
    ("bezier_curve_points_into", "[0.5], SIX[:5] + [['x', 5]], array('f', [0.0] * 2)"),
    ("bezier_curve_points_into", "[0.5], SIX"),
    ("rational_bezier_curve_points_into",
     "[0.0, 0.5], [[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0], array('f', [0.0] * 4)"),
    ("rational_bezier_curve_points_into",
     "array('f', [0.5]), [[0, 0]], [1.0], array('d', [0.0] * 2)"),
    ("rational_bezier_curve_points_into", "[0.5], [[0, 0]], [1], array('f', [0.0] * 2)"),
    ("rational_bezier_curve_points_into", "[0.5], [[0, 0]], [1.0], bytearray(8)"),
    ("bezier_curve_polyline_parameters", "[[0, 0], [500, 900], [1000, 0]], 2.0"),
    ("bezier_curve_polyline_parameters", "SIX, Real(0.25)"),
    ("bezier_curve_polyline_parameters", "[[1.5, 2]], 1"),
    ("bezier_curve_polyline", "[[0, 0], [500, 900], [1000, 0]], 2.0"),
    ("bezier_curve_polyline", "SIX + [[Index(3), 4]], Float(0.5)"),
    ("bezier_curve_polyline", "SIX, 'x'"),
    ("bezier_curve_polyline", "SIX, -1.0"),
    ("bezier_curve_polyline", "[[0, 2**40]], 1.0"),
    ("bezier_curve_polyline", "SIX[:5] + [['x', 5]], 1.0"),
    ("rational_bezier_curve_polyline_parameters",
     "[[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], 1.0"),
    ("rational_bezier_curve_polyline",
     "[[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], 1.0"),
    ("rational_bezier_curve_polyline", "[], [], 1.0"),
    ("rational_bezier_curve_polyline", "[[0, 0]], [0.0], 1.0"),
    ("rational_bezier_curve_polyline",
     "[[0, 0], [500, 500], [1000, 0]], [1e30, 1.0, 1e30], 0.5"),
    ("bezier_curve_bounds", "SIX"),
    ("bezier_curve_bounds", "[[0, 0], [300, 900], [700, -900], [1000, 0]]"),
    ("bezier_curve_bounds", "[[0, 0], [Index(3), 4.5]]"),
    ("bezier_curve_bounds", "[[3, 4]]"),
    ("bezier_curve_bounds", "SIX[:5] + [['x', 5]]"),
    ("rational_bezier_curve_bounds", "[[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]"),
    ("rational_bezier_curve_bounds", "[[3, 4]], [2.5]"),
    ("rational_bezier_curve_bounds", "[], []"),
    ("bezier_curve_nearest", "SIX, [1.5, 2.5], 0.25"),
    ("bezier_curve_nearest", "[[0, 0], [300, 900], [700, -900], [1000, 0]], (500, Real(100)), Float(1.0)"),
    ("bezier_curve_nearest", "SIX, 5, 1.0"),
    ("bezier_curve_nearest", "SIX, [1, 2, 3], 1.0"),
    ("bezier_curve_nearest", "SIX, [1.5, 'x'], 1.0"),
    ("bezier_curve_nearest", "SIX, [1, float('inf')], 1.0"),
    ("bezier_curve_nearest", "SIX, [1, 1], 2.0**-40"),
    ("rational_bezier_curve_nearest",
     "[[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], [0, 0], 1.0"),
    ("rational_bezier_curve_nearest",
     "[[0, 0], [1000, 1000], [2000, 0]], [1e12, 1e6, 1.0], [1800, 100], 0.01"),
    ("rational_bezier_curve_nearest", "[[0, 0]], [0.0], [0, 0], 1.0"),
    ("bezier_curve_length", "[[0, 0], [500, 900], [1000, 0]], 2.0"),
    ("bezier_curve_length", "SIX + [[Index(3), 4]], Float(0.5)"),
    ("bezier_curve_length", "SIX, 'x'"),
    ("bezier_curve_length", "[[0, 2**40]], 1.0"),
    ("bezier_curve_length_parameters",
     "[[0, 0], [500, 900], [1000, 0]], [0.0, 900.0, 10.0], 2.0"),
    ("bezier_curve_length_parameters",
     "SIX, (v for v in [1.0, Float(2.0)] * 40), 0.25"),
    ("bezier_curve_length_parameters", "SIX, array('d', [1.0, 0.5]), 0.5"),
    ("bezier_curve_length_parameters", "SIX, [1.0, -1.0], 0.5"),
    ("bezier_curve_length_parameters", "SIX, [1.0, 1e9], 0.5"),
    ("bezier_curve_length_parameters", "SIX, [0.5, 'x'], 0.5"),
    ("bezier_curve_length_parameters", "SIX, [0.5], -1.0"),
    ("rational_bezier_curve_length",
     "[[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], 1.0"),
    ("rational_bezier_curve_length",
     "[[0, 0], [500, 500], [1000, 0]], [1e30, 1.0, 1e30], 0.5"),
    ("rational_bezier_curve_length_parameters",
     "[[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], [700.0, 5.0], 1.0"),
    ("rational_bezier_curve_length_parameters",
     "[[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0], [2757.3], 2.0**-20 * 1000"),
    ("rational_bezier_curve_length_parameters", "[], [], [], 1.0"),
    ("Colour", "1, 2, 3"),
    ("Colour", "Int(1), 2"),
    ("ColourRGB", "255, 128, 0"),
    ("ColourRGB", "blue=300"),
    ("ColourRGB", "1.5"),
    ("ColourCMYK", "10, 20, 30, 40"),
    ("ColourCMYK", "1, 2, k=3"),
    ("ColourCMYK", "cyan=1"),
    ("ColourHex", ""),
    ("ColourHex", "b'#ff8000'"),
    ("ColourHex", "colour=b'#ff8000'"),
    ("ColourHex", "Text(b'#ff8000')"),
    ("ColourHex", "b'#ff80'"),
    ("ColourHex", "'#ff8000'"),
]

CALL_SWEEP = r"""
import gc, json, sys, warnings, _testcapi
from array import array

sys.path.insert(0, sys.argv[1])
from values import Float, Index, Int, Real, Text
import Arcwright, Tintwell
warnings.simplefilter("ignore", DeprecationWarning)

rows = json.loads(sys.argv[2])
row, start = int(sys.argv[3]), int(sys.argv[4])
SIX = [[k, 2 * k] for k in range(6)]
# A debug interpreter counts every reference; a release one at least shows
# every container left alive, such as a leaked point.
total = getattr(sys, "gettotalrefcount", lambda: len(gc.get_objects()))
errors = (Arcwright.GraphicsError, Tintwell.GraphicsError)
colours = (Tintwell.Colour, Tintwell.ColourRGB, Tintwell.ColourCMYK,
           Tintwell.ColourHex)
# What is alive by now stays alive: the collections below need not look
# at it again.
gc.freeze()


def pack(*args, **kwargs):
    return args, kwargs


def shown(value):
    if isinstance(value, colours):
        return [type(value).__name__, value.red, value.green, value.blue,
                value.colour]
    return repr(value)  # a float's repr holds all its bits


def attempt(call, make, start=None):
    # What one call gives, as text; the allocation `start` fails within it.
    args, kwargs = make()
    # Lists and floats held during the call empty the interpreter's free
    # lists, so that every new list and float the call makes is allocated.
    held = [[] for _ in range(100)], [k + 0.5 for k in range(200)]
    if start is not None:
        # A full collection empties every free list, the tuples' too (up to
        # 2000 of each small size, more than any call here holds), so that
        # an argument tuple the call makes is allocated.
        gc.collect()
        _testcapi.set_nomemory(start, start + 1)
    try:
        try:
            value = call(*args, **kwargs)
        finally:
            if start is not None:
                _testcapi.remove_mem_hooks()
    except errors as error:
        if error.args == () and isinstance(error.__context__, MemoryError):
            return "message not composed"
        return "GraphicsError%r" % (error.args,)
    except Exception as error:
        return "%s(%s)" % (type(error).__name__, error)
    return ["value", shown(value)]


def report(*words):
    print(json.dumps(words), flush=True)


for row in range(row, len(rows)):
    name, source = rows[row]
    call = getattr(Arcwright if hasattr(Arcwright, name) else Tintwell, name)
    make = eval("lambda: pack(%s)" % source)
    attempt(call, make)
    expected = attempt(call, make)
    # Where it cannot compose one of its own messages, the interpreter up to
    # CPython 3.11 raises the error without it and drops the MemoryError.
    # The modules' messages (their ZeroDivisionError and ValueError too)
    # end in MemoryError, or keep it as the context of the module's error.
    error_type = "" if isinstance(expected, list) else \
        expected[:expected.find("(")]
    if isinstance(expected, list):
        failed = ("MemoryError()",)
    elif error_type == "GraphicsError":
        failed = ("MemoryError()", "message not composed")
    elif error_type in ("ZeroDivisionError", "ValueError"):
        failed = ("MemoryError()",)
    else:
        failed = ("MemoryError()", error_type + "()")
    quiet_in_a_row = 0
    while quiet_in_a_row < 30:
        report("start", row, start)
        seen = attempt(call, make, start)
        if seen == expected:
            quiet_in_a_row += 1
        elif seen in failed:
            quiet_in_a_row = 0
            # The same failure again and again: a leaked reference per call
            # grows the total by about one each time (where the failure
            # lands may alternate between two neighbours), well above the
            # interpreter's noise of a few, once the first repetition has
            # settled it.
            attempt(call, make, start)
            gc.collect()
            before = total()
            for _ in range(12):
                attempt(call, make, start)
            gc.collect()
            if total() - before >= 6:
                report("leak", row, start, total() - before)
        else:
            report("wrong", row, start, seen, expected)
            break
        start += 1
    start = 0
report("done")
"""


def child(script, *arguments):
    return [sys.executable, "-X", "dev", "-c", script] + list(arguments)


GDB_FRAMES = """
import gdb
frame = gdb.newest_frame()
while frame is not None:
    print("frame %s %s" % (gdb.solib_name(frame.pc()) or "-", frame.name()))
    frame = frame.older()
"""

# Frames of the C library, the loader and the sanitizer runtimes belong to
# whoever called them.
SYSTEM = re.compile(r"^(libc[.-]|ld-linux|libpthread|libm[.-]|libgcc_s|"
                    r"libstdc\+\+|libasan|libubsan)")
OURS = re.compile(r"(^|-)(Arcwright|Tintwell)\.")


@functools.lru_cache(maxsize=None)
def crash_site(command):
    """Where the child `command` crashes, run again from its own first start
    under gdb, so that it repeats every step that led there: ("ours",
    function) or ("interpreter", function) for the innermost frame that is
    neither the C library's nor the loader's; None when gdb is missing or
    the crash does not happen under it."""
    if shutil.which("gdb") is None:
        return None
    with tempfile.NamedTemporaryFile("w", suffix=".py") as frames:
        frames.write(GDB_FRAMES)
        frames.flush()
        result = subprocess.run(
            # Symbols are read only once it has crashed: every copy of a
            # library loaded meanwhile would cost their reading.
            # gdb's own LINES and COLUMNS would change what the child
            # allocates.
            ["gdb", "-batch", "-nx", "-iex", "set debuginfod enabled off",
             "-iex", "set auto-solib-add off",
             "-iex", "unset environment LINES",
             "-iex", "unset environment COLUMNS", "-ex", "set pagination off",
             "-ex", "run", "-ex", "sharedlibrary",
             "-ex", "source " + frames.name, "--args"]
            + list(command),
            capture_output=True, text=True, timeout=300,
        )
    for line in result.stdout.splitlines():
        words = line.split(" ", 2)
        if words[0] != "frame" or len(words) < 3:
            continue
        library = os.path.basename(words[1])
        if SYSTEM.match(library):
            continue
        # A copy of a library, deleted once loaded, shows no function names.
        function = words[2] if words[2] != "None" else "in " + library
        return ("ours" if OURS.search(library) else "interpreter"), function
    return None


def entry_sweep(name):
    """{start: outcome} of the entry sweep, the leaks it saw and, for each
    start that crashed, the command of the child that crashed there, for
    starts 0, 1, 2, ... until 40 entries in a row have succeeded; the sweep
    goes on in a new child after a crash."""
    outcomes = {}
    leaks = []
    crashed = {}
    start = 0
    while True:
        command = tuple(child(ENTRY_SWEEP, name, str(start)))
        result = subprocess.run(command, capture_output=True, text=True,
                                timeout=600)
        started = None
        for line in result.stdout.splitlines():
            words = line.split()
            if words[0] == "start":
                started = int(words[1])
            elif words[0] == "outcome":
                outcomes[int(words[1])] = words[2]
            elif words[0] in ("leak", "kept"):
                leaks.append(line)
        if result.returncode == 0 and result.stdout.split()[-1] == "done":
            return outcomes, leaks, crashed
        assert result.returncode < 0 and started is not None, \
            (name, start, result.stdout[-1000:], result.stderr[-3000:])
        outcomes[started] = "crash (signal %d)" % -result.returncode
        crashed[started] = command
        start = started + 1
        assert start < 100000, name


@functools.lru_cache(maxsize=None)
def interpreter_entry_crashes():
    """The children in which the interpreter's own _testcapi entry crashed
    under the entry sweep's injections, in the order of the starts."""
    _, _, crashed = entry_sweep("_testcapi")
    return [command for _, command in sorted(crashed.items())]


def interpreter_crash_sites():
    """Where _testcapi's entry crashes, crash by crash, each placed by gdb
    only when it is asked for (`site in interpreter_crash_sites()` stops at
    the first match)."""
    for command in interpreter_entry_crashes():
        yield crash_site(command)


def excused(described, command):
    """The interpreter's function in which the child `command` crashed, where
    the interpreter's own _testcapi entry crashes too; fails the test for
    every other crash."""
    site = crash_site(command)
    if site is None:
        pytest.fail("crash at %s, which gdb (%s) could not place, so it is "
                    "not excused" % (described, shutil.which("gdb")))
    if site[0] == "ours":
        pytest.fail("crash at %s with a frame of ours innermost: %s"
                    % (described, site[1]))
    if site not in interpreter_crash_sites():
        pytest.fail("crash in the interpreter's %s at %s, where its own "
                    "_testcapi entry does not crash under the same injection"
                    % (site[1], described))
    return site[1]


def skip_if_excused(crashes):
    """Every crash is excused: the interpreter's, in the functions named."""
    if crashes:
        pytest.skip("this interpreter crashes under a failing allocation in "
                    "its own code, as its _testcapi entry does: %s" % crashes)


@pytest.mark.parametrize("name", ["Arcwright", "Tintwell"])
def test_entry_survives_each_failing_allocation(name):
    pytest.importorskip("ctypes")
    pytest.importorskip("_testcapi")
    outcomes, leaks, crashed = entry_sweep(name)
    assert "MemoryError" in outcomes.values(), outcomes
    # Reference counts and the objects left alive are judged whatever the
    # crashes: a failed entry keeps neither its module nor its error class.
    assert not leaks, leaks
    skip_if_excused({"start %d" % start: excused("start %d" % start, command)
                     for start, command in sorted(crashed.items())})


def call_groups():
    groups = {}
    for name, source in CALLS:
        groups.setdefault(name, []).append([name, source])
    return groups


@pytest.mark.parametrize("name", sorted(call_groups()))
def test_calls_survive_each_failing_allocation(name):
    pytest.importorskip("_testcapi")
    rows = call_groups()[name]
    encoded = json.dumps(rows)
    crashes = {}
    wrong = []
    row, start = 0, 0
    while True:
        command = tuple(child(CALL_SWEEP, TESTS, encoded, str(row),
                              str(start)))
        result = subprocess.run(command, capture_output=True, text=True,
                                timeout=600)
        last = None
        for line in result.stdout.splitlines():
            words = json.loads(line)
            if words[0] == "start":
                last = words[1:]
            elif words[0] in ("wrong", "leak"):
                wrong.append([words[0], rows[words[1]][1]] + words[2:])
        if result.returncode == 0 and \
                result.stdout.splitlines()[-1:] == ['["done"]']:
            break
        assert result.returncode < 0 and last is not None, \
            (name, row, start, result.stdout[-1000:], result.stderr[-3000:])
        # A wrong outcome or a leak under injection is a fault whatever
        # else happens; a crash is judged at once by whose it is.
        assert not wrong, wrong
        row, start = last
        described = "%s(%s), start %d" % (name, rows[row][1], start)
        crashes[described] = excused(described, command)
        start += 1
    assert not wrong, wrong
    skip_if_excused(crashes)
