"""The Bernstein basis by multiplication behind a rounding test gives the
bits of the specified pow route: the native program beside this file, built
by the project's build description with the modules' own flags, and the
modules on the inputs where the unguarded shortcut is wrong."""

import math
import os
import platform
import re
import shutil
import struct
import subprocess
import sys

import pytest

from array import array

from Arcwright import bernstein_polynomial, bezier_curve, rational_bezier_curve
from Arcwright import bezier_curve_points_into
from Arcwright import rational_bezier_curve_points_into
from reference import bernstein, bits, f32, rational_bezier, same_point

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def read_flips():
    """(i, n, t) of every case the sweep found where the plain product
    rounds otherwise than the pow route."""
    with open(os.path.join(HERE, "basis_flips.inc"), encoding="utf-8") as table:
        rows = re.findall(r"\{(\d+), (\d+), 0x([0-9a-f]{8})u\}", table.read())
    return [(int(i), int(n), struct.unpack("<f", bytes.fromhex(t)[::-1])[0])
            for i, n, t in rows]


FLIPS = read_flips()


def flip_platform_difference():
    """What differs here from x86-64 with glibc, where the sweep listed the
    flips; None there. Which products round the other way is a property of
    the pow they are compared with, and here of the interpreter's own float
    arithmetic too: an i386 interpreter on the x87 unit rounds some products
    twice. A 32-bit userland on a 64-bit kernel reports the kernel's
    machine."""
    machine = platform.machine()
    bits = 8 * struct.calcsize("P")
    libc = " ".join(platform.libc_ver()).strip() or "no glibc"
    if machine.lower() in ("x86_64", "amd64") and bits == 64 \
            and libc.startswith("glibc"):
        return None
    return "flips listed with x86-64 glibc's pow; here %s, %d-bit, %s" % (
        machine, bits, libc)


FLIP_PLATFORM_DIFFERENCE = flip_platform_difference()


def plain_product(i, n, t):
    """The powers multiplied out in double, with no rounding test."""
    t = f32(t)
    s = f32(1.0 - t)
    t_power = s_power = 1.0
    for _ in range(i):
        t_power *= t
    for _ in range(n - i):
        s_power *= s
    return f32(s_power * (t_power * math.comb(n, i)))


@pytest.mark.skipif(FLIP_PLATFORM_DIFFERENCE is not None,
                    reason=str(FLIP_PLATFORM_DIFFERENCE))
def test_the_flips_are_flips():
    assert FLIPS
    for i, n, t in FLIPS:
        assert bits(plain_product(i, n, t)) != bits(bernstein(i, n, t)), \
            (i, n, t.hex())


@pytest.mark.parametrize("i, n, t", FLIPS, ids=lambda v: str(v))
def test_basis_at_the_flips(i, n, t):
    expected = bernstein(i, n, t)
    assert bits(bernstein_polynomial(i, n, t)) == bits(expected)
    # Through a curve: the only nonzero control point is the ith, [1, -1],
    # so the Bernstein sum of six or more points is that basis value.
    if n >= 5:
        points = [[0, 0]] * (n + 1)
        points[i] = [1, -1]
        assert same_point(bezier_curve(t, points), [expected, -expected])
        weights = [1.0 + k for k in range(n + 1)]
        assert same_point(rational_bezier_curve(t, points, weights),
                          rational_bezier(t, points, weights))


def test_sampling_into_a_buffer_at_the_flips():
    # Each flip among parameters the rounding test proves, in the lanes of
    # one block evaluated side by side: that lane alone must take the pow
    # route, its neighbours keep theirs.
    for i, n, t in FLIPS:
        if n < 5:
            continue
        points = [[0, 0]] * (n + 1)
        points[i] = [1, -1]
        weights = [1.0 + k for k in range(n + 1)]
        ts = [0.3] * 7 + [t] + [0.6] * 9
        out = array("f", [0.0] * 2 * len(ts))
        bezier_curve_points_into(ts, points, out)
        expected = bernstein(i, n, t)
        assert same_point(out[14:16], [expected, -expected]), (i, n, t)
        assert same_point(out[12:14], bezier_curve(0.3, points))
        rational_bezier_curve_points_into(ts, points, weights, out)
        assert same_point(out[14:16], rational_bezier(t, points, weights))


@pytest.mark.parametrize("t", [0.0, -0.0, 1.0, 0.5, -1.0, 2.0, 2.0**-50,
                               2.0**-51, 2.0**50, -(2.0**50), 2.0**-149,
                               math.inf, -math.inf, math.nan])
def test_ends_and_edges_of_the_domain(t):
    # Signed zeros come out exactly as the pow route gives them.
    for n in range(20):
        for i in range(n + 1):
            assert bits(bernstein_polynomial(i, n, t)) == \
                bits(bernstein(i, n, t)), (i, n, t)
    points = [[3 * k + 1, -(5 * k) - 2] for k in range(20)]
    for count in (1, 6, 13, 20):
        assert same_point(bezier_curve(t, points[:count]),
                          [sum_point(t, points[:count], axis)
                           for axis in (0, 1)])


def sum_point(t, points, axis):
    total = 0.0
    for i, point in enumerate(points):
        total = f32(total + f32(point[axis] * bernstein(i, len(points) - 1, t)))
    return total


def find_cmake():
    # The cmake of this environment (the test extra installs one) first.
    here = os.path.dirname(sys.executable)
    return shutil.which("cmake", path=here + os.pathsep + os.environ["PATH"])


def build_basis_check(build, extra_flags=None):
    """Configures and builds the native program into `build` with the
    project's build description; the two steps' output, up to the first
    that fails, and whether both passed."""
    cmake = find_cmake()
    assert cmake, "cmake is needed to build the native test program"
    configure = [cmake, "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DQUORVANE_NATIVE_TESTS=ON",
                 "-DPython_EXECUTABLE=" + sys.executable]
    if shutil.which("ninja", path=os.path.dirname(sys.executable)
                    + os.pathsep + os.environ["PATH"]):
        configure += ["-G", "Ninja"]
    if extra_flags:
        configure.append("-DQUORVANE_EXTRA_FLAGS=" + extra_flags)
    output = ""
    for command in (configure, [cmake, "--build", build, "--target",
                                "basis_check"]):
        result = subprocess.run(command, capture_output=True, text=True)
        output += result.stdout + result.stderr
        if result.returncode != 0:
            return False, output
    return True, output


@pytest.fixture(scope="module")
def basis_check(tmp_path_factory):
    if not os.path.exists(os.path.join(ROOT, "curves", "basis.h")):
        pytest.skip("the C++ sources are not beside these tests")
    build = str(tmp_path_factory.mktemp("native"))
    # The flags of a build under test, such as -march=native.
    built, output = build_basis_check(
        build, os.environ.get("QUORVANE_NATIVE_TEST_FLAGS"))
    assert built, output[-6000:]
    return os.path.join(build, "basis_check")


X86 = platform.machine().lower() in ("x86_64", "amd64", "i386", "i686")


@pytest.mark.skipif(not X86, reason="x87 arithmetic is x86's")
def test_wider_intermediates_do_not_build(tmp_path):
    # -mfpmath=387 gives GCC's FLT_EVAL_METHOD 2 on x86-64 and overrides the
    # SSE2 arithmetic that the build asks for on 32-bit x86: the header that
    # owns the arithmetic must stop the build, saying why.
    if not os.path.exists(os.path.join(ROOT, "curves", "basis.h")):
        pytest.skip("the C++ sources are not beside these tests")
    built, output = build_basis_check(str(tmp_path), "-mfpmath=387")
    if "CXX compiler identification is GNU" not in output:
        pytest.skip("-mfpmath=387 widens intermediates with GCC; the "
                    "compiler here is another")
    assert not built, output[-3000:]
    assert "Arcwright needs FLT_EVAL_METHOD == 0" in output, output[-3000:]


def test_native_comparison_with_the_pow_route(basis_check):
    result = subprocess.run([basis_check], capture_output=True, text=True,
                            timeout=900)
    print(result.stdout)
    assert result.returncode == 0, result.stdout[-5000:]
    summary = result.stdout.strip().splitlines()[-1]
    assert ", differences: 0," in summary
    # The program checks the listed flips only where they were listed.
    if FLIP_PLATFORM_DIFFERENCE is None:
        assert "(not flips: 0)" in summary
    else:
        assert re.search(r"\(not flips: \d+; listed with x86-64 glibc's pow",
                         summary), summary
