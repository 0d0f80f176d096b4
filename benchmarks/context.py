"""What every capability's rows are built from: the floor extension, the
peers that are installed, and the curves and sample counts the rows share.

A row is (group, label, contenders), each contender a (callable, args) pair
or a Statement; the contender names "module", "floor", "pow floor",
"reference" and "parameters" have columns of their own in the table, and any
other name is a peer with a column of its name.
"""

import functools
import importlib.util
import os
import subprocess
import sysconfig
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Parameters of the rows that sample a curve, and of the plot that shows
# them per parameter.
SAMPLES = 100


def control_points(count):
    return [[37 * k + 11, (-1) ** k * (53 * k + 7)] for k in range(count)]


class Statement:
    """A contender that is a statement rather than a call."""

    def __init__(self, source, **variables):
        self.source, self.variables = source, variables


def optional(name):
    try:
        return __import__(name)
    except ImportError:
        return None


def build_floor():
    """Compile the floor extension into a temporary directory and load it."""
    out = tempfile.mkdtemp(prefix="quorvane-floor-")
    target = os.path.join(out, "quorvane_floor" + sysconfig.get_config_var("EXT_SUFFIX"))
    compiler = (sysconfig.get_config_var("CC") or "cc").split()
    subprocess.run(
        compiler
        + ["-O2", "-ffp-contract=off", "-shared", "-fPIC",
           "-I" + sysconfig.get_paths()["include"],
           os.path.join(HERE, "floor.c"), "-o", target, "-lm"],
        check=True,
    )
    found = importlib.util.spec_from_file_location("quorvane_floor", target)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Context:
    """The floor and the peers; a peer that is not installed is None."""

    def __init__(self):
        self.numpy, self.bezier = optional("numpy"), optional("bezier")
        self.webcolors = optional("webcolors")
        self.pillow_colours = None
        if optional("PIL.ImageColor") is not None:
            from PIL import ImageColor

            self.pillow_colours = ImageColor

    @functools.cached_property
    def floor(self):
        """Compiled on first use, so that rows without it (the polyline's)
        need no compiler."""
        return build_floor()

    def built_curve(self, points):
        """The peer's curve, built once, outside the timed call."""
        np = self.numpy
        nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
        return self.bezier.Curve(nodes, degree=len(points) - 1)
