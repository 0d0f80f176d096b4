"""Per-call cost of every function and constructor of Arcwright and Tintwell,
against a floor that reads the same arguments through the same calling
convention and builds the same result without doing the arithmetic, against
a floor that adds the specified pow route of the Bernstein basis, against the
standard library or idiomatic pure Python, and against the peers that are
installed (bezier, numpy, Pillow, webcolors).

Contenders are interleaved round by round, so that a machine whose speed
drifts affects all alike; each row reports the best round. Every contender is
timed as a plain call f(a0, a1, ...) of variables, so that nothing is folded
at compile time.

The polyline rows time bezier_curve_polyline and its rational counterpart
against bezier_curve_points at the polyline's own parameters (their floor);
the segment counts of benchmarks/flattening.py set the polyline functions
against a greedy reference, Wang's uniform count and midpoint subdivision.

Run: python3 benchmarks/run.py [--rounds N] [--before FILE] [--polyline]
[--update-readme]
Writes benchmarks/results.md, benchmarks/results.json and, with matplotlib,
benchmarks/bezier.png, and the polyline section, at the end of
benchmarks/results.md, in benchmarks/polyline.json and benchmarks/polyline.png. --before takes the
results.json of an earlier run (another build, the same machine) and shows
its module times beside these. --polyline runs the polyline section alone.
"""

import argparse
import importlib.util
import json
import math
import os
import platform
import subprocess
import sys
import sysconfig
import tempfile
import timeit

import Arcwright
import Tintwell

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, os.pardir, "README.md")
TABLE_START = "<!-- benchmark table start -->"
TABLE_END = "<!-- benchmark table end -->"
POLYLINE_START = "<!-- polyline table start -->"
POLYLINE_END = "<!-- polyline table end -->"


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


def optional(name):
    try:
        return __import__(name)
    except ImportError:
        return None


def py_bezier(t, points):
    """The idiomatic pure-Python Bernstein sum."""
    n = len(points) - 1
    x = y = 0.0
    for i, (px, py) in enumerate(points):
        b = math.comb(n, i) * t**i * (1 - t) ** (n - i)
        x += px * b
        y += py * b
    return [x, y]


def py_rational(t, points, weights):
    n = len(points) - 1
    x = y = total = 0.0
    for i, ((px, py), w) in enumerate(zip(points, weights)):
        b = math.comb(n, i) * t**i * (1 - t) ** (n - i) * w
        x += px * b
        y += py * b
        total += b
    return [x / total, y / total]


def numpy_bezier(np):
    def evaluate(t, points):
        array = np.asarray(points, dtype=float)
        n = len(array) - 1
        i = np.arange(n + 1)
        comb = np.array([math.comb(n, k) for k in i], dtype=float)
        return (comb * t**i * (1 - t) ** (n - i) @ array).tolist()

    return evaluate


def bezier_package(bezier, np):
    def evaluate(t, points):
        nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
        return bezier.Curve(nodes, degree=len(points) - 1).evaluate(t)[:, 0].tolist()

    return evaluate


def numpy_matrix(np):
    """The Bernstein matrix of all parameters at once, then one product."""

    def evaluate(ts, points):
        array = np.asarray(points, dtype=float)
        n = len(array) - 1
        i = np.arange(n + 1)
        t = np.asarray(ts, dtype=float)[:, None]
        comb = np.array([math.comb(n, k) for k in i], dtype=float)
        return ((comb * t**i * (1 - t) ** (n - i)) @ array).tolist()

    return evaluate


def bezier_multi(bezier, np, as_lists):
    def evaluate(ts, points):
        nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
        curve = bezier.Curve(nodes, degree=len(points) - 1)
        values = curve.evaluate_multi(np.asarray(ts, dtype=float))
        return values.T.tolist() if as_lists else values

    return evaluate


def built_curve(bezier, np, points):
    """The peer's curve, built once, outside the timed call."""
    nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
    return bezier.Curve(nodes, degree=len(points) - 1)


def loop_of_calls(ts, points):
    curve = Arcwright.bezier_curve
    return [curve(t, points) for t in ts]


SAMPLES = 100


def control_points(count):
    return [[37 * k + 11, (-1) ** k * (53 * k + 7)] for k in range(count)]


class Statement:
    """A contender that is a statement rather than a call."""

    def __init__(self, source, **variables):
        self.source, self.variables = source, variables


BERNSTEIN_EXPRESSION = Statement("math.comb(19, 7) * (1 - t) ** 12 * t ** 7",
                                 math=math, t=0.3)


def rows(floor):
    """(group, label, {contender: (callable, args) or Statement})."""
    np, bezier = optional("numpy"), optional("bezier")
    pil, webcolors = optional("PIL.ImageColor"), optional("webcolors")
    if pil is not None:
        from PIL import ImageColor as pil
    yield ("combinatorics", "factorial(20)", {
        "module": (Arcwright.factorial, (20,)),
        "floor": (floor.fast_parse_int, (20,)),
        "reference": (math.factorial, (20,)),
    })
    yield ("combinatorics", "combination(20, 10)", {
        "module": (Arcwright.combination, (20, 10)),
        "floor": (floor.fast_parse_two_ints, (20, 10)),
        "reference": (math.comb, (20, 10)),
    })
    yield ("combinatorics", "bernstein_polynomial(7, 19, t)", {
        "module": (Arcwright.bernstein_polynomial, (7, 19, 0.3)),
        "floor": (floor.fast_parse_basis, (7, 19, 0.3)),
        "pow floor": (floor.basis_value, (7, 19, 0.3)),
        "reference": BERNSTEIN_EXPRESSION,
    })
    for count in range(2, 21):
        points = control_points(count)
        contenders = {
            "module": (Arcwright.bezier_curve, (0.3, points)),
            "floor": (floor.fast_read_curve, (0.3, points)),
            "reference": (py_bezier, (0.3, points)),
        }
        if count >= 6:
            contenders["pow floor"] = (floor.fast_basis_curve, (0.3, points))
        if np is not None:
            contenders["numpy"] = (numpy_bezier(np), (0.3, points))
            if bezier is not None:
                contenders["bezier"] = (bezier_package(bezier, np), (0.3, points))
        yield ("bezier_curve", "bezier_curve, %d points" % count, contenders)
    ts = [k / (SAMPLES - 1) for k in range(SAMPLES)]
    for count in range(2, 21):
        points = control_points(count)
        contenders = {
            "module": (Arcwright.bezier_curve_points, (ts, points)),
            "floor": (floor.sample_curve, (ts, points)),
            "reference": (loop_of_calls, (ts, points)),
        }
        if np is not None:
            contenders["numpy"] = (numpy_matrix(np), (ts, points))
            if bezier is not None:
                contenders["bezier"] = (bezier_multi(bezier, np, False),
                                        (ts, points))
                contenders["bezier lists"] = (bezier_multi(bezier, np, True),
                                              (ts, points))
                contenders["bezier call alone"] = (
                    built_curve(bezier, np, points).evaluate_multi,
                    (np.asarray(ts, dtype=float),))
        yield ("bezier_curve_points",
               "bezier_curve_points, %d parameters, %d points" % (SAMPLES, count),
               contenders)
    if np is not None:
        yield from into_rows(floor, np, bezier)
    for count in (1, 4, 6, 10, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        yield ("rational_bezier_curve", "rational_bezier_curve, %d points" % count, {
            "module": (Arcwright.rational_bezier_curve, (0.3, points, weights)),
            "floor": (floor.fast_read_rational, (0.3, points, weights)),
            "pow floor": (floor.fast_basis_rational, (0.3, points, weights)),
            "reference": (py_rational, (0.3, points, weights)),
        })
    for name, args, record in [
        ("Colour(10, 11, 12)", (10, 11, 12), floor.FastRGB),
        ("ColourRGB(255, 128, 0)", (255, 128, 0), floor.FastRGB),
        ("ColourCMYK(50, 0, 100, 0)", (50, 0, 100, 0), floor.FastCMYK),
    ]:
        colour_type = getattr(Tintwell, name.split("(")[0])
        yield ("colours", name, {
            "module": (colour_type, args),
            "floor": (record, args),
        })
    hex_row = {
        "module": (Tintwell.ColourHex, (b"#ff8000",)),
        "floor": (floor.FastHex, (b"#ff8000",)),
    }
    if pil is not None:
        hex_row["Pillow getrgb"] = (pil.getrgb, ("#ff8000",))
    if webcolors is not None:
        hex_row["webcolors"] = (webcolors.hex_to_rgb, ("#ff8000",))
    yield ("colours", "ColourHex(b'#ff8000')", hex_row)
    yield from polyline_rows()


# (label, control points, weights, segments wanted): the tolerance is the one
# of TOLERANCE_STEPS whose polyline comes nearest to that many segments.
POLYLINE_CASES = [
    ("cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None, 30),
    ("cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None, 60),
    ("20 points", None, None, 60),
    ("20 points", None, None, 30),
    ("rational quarter circle", [[1000, 0], [1000, 1000], [0, 1000]],
     [1.0, math.sqrt(0.5), 1.0], 30),
]
TOLERANCE_STEPS = [0.01 * 1.25**k for k in range(40)]


def polyline_call(points, weights):
    if weights is None:
        return (lambda tolerance: Arcwright.bezier_curve_polyline(points, tolerance),
                lambda ts: (Arcwright.bezier_curve_points, (ts, points)),
                Arcwright.bezier_curve_polyline_parameters, (points,))
    return (lambda tolerance: Arcwright.rational_bezier_curve_polyline(
                points, weights, tolerance),
            lambda ts: (Arcwright.rational_bezier_curve_points,
                        (ts, points, weights)),
            Arcwright.rational_bezier_curve_polyline_parameters,
            (points, weights))


def polyline_rows():
    for label, points, weights, wanted in POLYLINE_CASES:
        points = points or control_points(20)
        _, sampled, parameters, curve = polyline_call(points, weights)
        tolerance = min(TOLERANCE_STEPS, key=lambda tolerance: abs(
            len(parameters(*curve, tolerance)) - 1 - wanted))
        ts = parameters(*curve, tolerance)
        name = ("rational_bezier_curve_polyline" if weights
                else "bezier_curve_polyline")
        yield ("polyline", "%s, %s, tolerance %.3g, %d segments" % (
            name, label, tolerance, len(ts) - 1), {
                "module": ((Arcwright.rational_bezier_curve_polyline,
                            (points, weights, tolerance)) if weights else
                           (Arcwright.bezier_curve_polyline, (points, tolerance))),
                "floor": sampled(ts),
                "parameters": (parameters, curve + (tolerance,)),
            })


# Parameters and control point counts of the rows that sample into a buffer:
# every count at the list form's 100 parameters, for the plot, and two at a
# scale where the call's fixed cost no longer shows.
INTO_ROWS = ((SAMPLES, range(2, 21)), (100000, (4, 20)))


def into_rows(floor, np, bezier):
    """Sampling into a float32 array against the list form, the floor that
    writes into the buffer, and the peer's evaluate_multi on a curve built
    beforehand; the parameters are a float64 array for every contender."""
    for samples, counts in INTO_ROWS:
        ts = np.linspace(0.0, 1.0, samples)
        out = np.empty(2 * samples, dtype=np.float32)
        for count in counts:
            points = control_points(count)
            contenders = {
                "module": (Arcwright.bezier_curve_points_into, (ts, points, out)),
                "floor": (floor.sample_into, (ts, points, out)),
                "list form": (Arcwright.bezier_curve_points, (ts, points)),
            }
            if bezier is not None:
                contenders["bezier call alone"] = (
                    built_curve(bezier, np, points).evaluate_multi, (ts,))
            yield ("bezier_curve_points_into",
                   "bezier_curve_points_into, %d parameters, %d points, "
                   "float32 out" % (samples, count), contenders)
    ts = np.linspace(0.0, 1.0, SAMPLES)
    out = np.empty(2 * SAMPLES, dtype=np.float32)
    for count in (4, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        yield ("rational_bezier_curve_points_into",
               "rational_bezier_curve_points_into, %d parameters, %d points, "
               "float32 out" % (SAMPLES, count), {
                   "module": (Arcwright.rational_bezier_curve_points_into,
                              (ts, points, weights, out)),
                   "list form": (Arcwright.rational_bezier_curve_points,
                                 (ts, points, weights)),
               })


def timer(contender):
    """A timeit.Timer of one call, its arguments in variables."""
    if isinstance(contender, Statement):
        return timeit.Timer(contender.source, globals=dict(contender.variables))
    call, args = contender
    names = ["a%d" % k for k in range(len(args))]
    variables = dict(zip(names, args), call=call)
    return timeit.Timer("call(%s)" % ", ".join(names), globals=variables)


def per_call_ns(contender, number):
    return timer(contender).timeit(number) / number * 1e9


def measure(all_rows, rounds, target_seconds):
    best = [{name: math.inf for name in contenders} for _, _, contenders in all_rows]
    numbers = []
    for _, _, contenders in all_rows:
        # Calibrate so that one round of the slowest contender takes about
        # target_seconds.
        slowest = max(per_call_ns(c, 200) for c in contenders.values())
        numbers.append(max(50, int(target_seconds * 1e9 / slowest)))
    for _ in range(rounds):
        for index, (_, _, contenders) in enumerate(all_rows):
            for name, contender in contenders.items():
                ns = per_call_ns(contender, numbers[index])
                best[index][name] = min(best[index][name], ns)
    return best


OWN = ("module", "floor", "pow floor", "reference", "parameters")


def markdown(all_rows, best, before):
    peers = sorted({n for _, _, c in all_rows for n in c} - set(OWN))
    head = (["case"] + (["before ns"] if before else [])
            + ["module ns", "floor ns", "module / floor", "pow floor ns",
               "module / pow floor", "reference ns", "speed-up"]
            + ["%s ns" % p for p in peers])
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for (_, label, _), times in zip(all_rows, best):
        module = times["module"]
        cells = [label]
        if before:
            cells.append("%.0f" % before[label] if label in before else "")
        if "floor" in times:
            cells += ["%.0f" % module, "%.0f" % times["floor"],
                      "%.2f" % (module / times["floor"])]
        else:
            cells += ["%.0f" % module, "", ""]
        if "pow floor" in times:
            cells += ["%.0f" % times["pow floor"],
                      "%.2f" % (module / times["pow floor"])]
        else:
            cells += ["", ""]
        if "reference" in times:
            cells += ["%.0f" % times["reference"],
                      "%.1f×" % (times["reference"] / module)]
        else:
            cells += ["", ""]
        cells += ["%.0f" % times[p] if p in times else "" for p in peers]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def into_ratios(all_rows, best):
    """The buffer rows again, as ratios: how many times the module's time the
    others take."""
    head = ["case", "module ns", "floor / module", "list form / module",
            "bezier call alone / module"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for (group, label, _), times in zip(all_rows, best):
        if not group.endswith("_into"):
            continue
        module = times["module"]
        cells = [label, "%.0f" % module] + [
            "%.2f" % (times[name] / module) if name in times else ""
            for name in ("floor", "list form", "bezier call alone")]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) if len(lines) > 2 else ""


def plot(all_rows, best, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    series = {}
    for (group, label, _), times in zip(all_rows, best):
        if group == "bezier_curve":
            count = int(label.split(", ")[1].split()[0])
            for name, ns in times.items():
                series.setdefault(name, []).append((count, ns))
        elif group == "bezier_curve_points":
            count = int(label.split(", ")[2].split()[0])
            series.setdefault("bezier_curve_points, per parameter", []).append(
                (count, times["module"] / SAMPLES))
            if "bezier call alone" in times:
                series.setdefault(
                    "bezier evaluate_multi alone, per parameter", []).append(
                        (count, times["bezier call alone"] / SAMPLES))
        elif group == "bezier_curve_points_into":
            words = label.split(", ")
            if int(words[1].split()[0]) == SAMPLES:
                series.setdefault(
                    "bezier_curve_points_into, per parameter", []).append(
                        (int(words[2].split()[0]), times["module"] / SAMPLES))
    figure, axes = plt.subplots(figsize=(10, 5))
    for name, values in series.items():
        axes.plot(*zip(*values), marker="o",
                  label="pure Python" if name == "reference" else name,
                  linestyle="--" if "per parameter" in name else "-")
    axes.set_yscale("log")
    axes.set_xlabel("control points")
    axes.set_ylabel("ns per call (best round)")
    axes.set_title("bezier_curve per call, sampling per parameter (%d "
                   "parameters), %s %s" % (SAMPLES,
                                           platform.python_implementation(),
                                           platform.python_version()),
                   fontsize="medium")
    axes.axvline(5.5, color="grey", linewidth=0.5)
    axes.set_xticks(range(2, 21, 2))
    axes.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize="small")
    axes.grid(True, which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    return True


def plot_segments(rows, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    figure, axes = plt.subplots(figsize=(10, 5))
    greedy = [row["greedy"] for row in rows]
    for name, label, marker in [("module", "bezier_curve_polyline", "o"),
                                ("midpoint", "midpoint subdivision", "s"),
                                ("wang", "Wang's uniform count", "^")]:
        axes.scatter(greedy, [row[name] / row["greedy"] for row in rows],
                     label=label, marker=marker, s=18)
    axes.axhline(1.0, color="grey", linewidth=0.5)
    axes.axhline(1.15, color="grey", linewidth=0.5, linestyle="--")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("segments of the greedy reference")
    axes.set_ylabel("segments / greedy reference")
    axes.set_title("Polyline segment counts against the greedy reference, "
                   "tolerances 0.1 to 2", fontsize="medium")
    axes.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize="small")
    axes.grid(True, which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    return True


def replace_between(text, start_marker, end_marker, body):
    start, end = text.index(start_marker), text.index(end_marker)
    return text[: start + len(start_marker)] + "\n" + body + "\n" + text[end:]


def polyline_section(options):
    """The polyline rows' times and the segment counts, as markdown."""
    import flattening

    all_rows = list(polyline_rows())
    best = measure(all_rows, options.rounds, options.seconds)
    lines = ["| case | polyline ns | parameters ns | points at its parameters "
             "ns | polyline / points |", "|---|---|---|---|---|"]
    for (_, label, _), times in zip(all_rows, best):
        lines.append("| %s | %.0f | %.0f | %.0f | %.2f |" % (
            label, times["module"], times["parameters"], times["floor"],
            times["module"] / times["floor"]))
    counts = flattening.segment_counts()
    header = "%s %s on %s, best of %d rounds\n\n" % (
        platform.python_implementation(), platform.python_version(),
        platform.machine(), options.rounds)
    body = (header + "\n".join(lines) + "\n\nSegment counts:\n\n"
            + flattening.markdown(counts))
    with open(os.path.join(HERE, "polyline.json"), "w", encoding="utf-8") as out:
        json.dump({"times": {label: times for (_, label, _), times
                             in zip(all_rows, best)},
                   "segments": counts,
                   "summary": flattening.summary(counts)}, out, indent=1)
    print(body)
    if plot_segments(counts, os.path.join(HERE, "polyline.png")):
        print("\nwrote", os.path.join(HERE, "polyline.png"))
    return body


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=0.02,
                        help="time of one round of the slowest contender of a row")
    parser.add_argument("--before", help="results.json of an earlier run")
    parser.add_argument("--polyline", action="store_true",
                        help="the polyline section alone")
    parser.add_argument("--update-readme", action="store_true")
    options = parser.parse_args()

    sys.path.insert(0, HERE)
    polyline = polyline_section(options)
    replacements = [(POLYLINE_START, POLYLINE_END, polyline)]
    if not options.polyline:
        replacements.append(main_table(options))
    # results.md holds the polyline section after the main table.
    results = os.path.join(HERE, "results.md")
    with open(results, encoding="utf-8") as source:
        text = source.read()
    if POLYLINE_START not in text:
        text += "\n## Polylines\n\n%s\n%s\n" % (POLYLINE_START, POLYLINE_END)
    with open(results, "w", encoding="utf-8") as target:
        target.write(replace_between(text, POLYLINE_START, POLYLINE_END,
                                     polyline))
    if options.update_readme:
        with open(README, encoding="utf-8") as source:
            text = source.read()
        for start, end, body in replacements:
            text = replace_between(text, start, end, body)
        with open(README, "w", encoding="utf-8") as target:
            target.write(text)
        print("updated", os.path.abspath(README))


def main_table(options):
    before = None
    if options.before:
        with open(options.before, encoding="utf-8") as source:
            before = {label: times["module"]
                      for label, times in json.load(source).items()}
    floor = build_floor()
    all_rows = list(rows(floor))
    best = measure(all_rows, options.rounds, options.seconds)
    with open(os.path.join(HERE, "results.json"), "w", encoding="utf-8") as out:
        json.dump({label: times for (_, label, _), times in zip(all_rows, best)},
                  out, indent=1)
    table = markdown(all_rows, best, before)
    ratios = into_ratios(all_rows, best)
    if ratios:
        table += "\n\nSampling into a buffer, the others' times over the module's:\n\n" + ratios
    header = "%s %s on %s, best of %d rounds\n\n" % (
        platform.python_implementation(), platform.python_version(),
        platform.machine(), options.rounds)
    with open(os.path.join(HERE, "results.md"), "w", encoding="utf-8") as out:
        out.write(header + table + "\n")
    print(header + table)
    png = os.path.join(HERE, "bezier.png")
    if plot(all_rows, best, png):
        print("\nwrote", png)
    return TABLE_START, TABLE_END, header + table


if __name__ == "__main__":
    main()
