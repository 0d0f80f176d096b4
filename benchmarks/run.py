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

Each capability's rows live in a module of their own beside this one
(evaluation, sampling, into_buffer, rational, colours, polyline, bounds,
nearest, length), listed in
CAPABILITIES in the order of the table. Each has rows(context), yielding its
rows (their form is in context.py) from the floor and the peers that a
context.Context holds. This script keeps the timing, the tables, the plots,
the README and the command line.

The polyline rows time bezier_curve_polyline and its rational counterpart
against bezier_curve_points at the polyline's own parameters (their floor);
the segment counts of benchmarks/flattening.py set the polyline functions
against a greedy reference, Wang's uniform count and midpoint subdivision.

The box and nearest-point rows (bounds, nearest) are also timed in a section
of their own against bezier_curve_points at 100 parameters and one single
call, with their ratios.

The length rows time bezier_curve_length and its rational counterpart
against the peer bezier's Curve.length, and the length parameters at 100
lengths against one length call; their section also gives the pieces and
the peer's error against the exact length.

Run: python3 benchmarks/run.py [--rounds N] [--before FILE] [--polyline]
[--boxes] [--length] [--update-readme]
Writes benchmarks/results.md, benchmarks/results.json and, with matplotlib,
benchmarks/bezier.png, and the polyline section, at the end of
benchmarks/results.md, in benchmarks/polyline.json and benchmarks/polyline.png. --before takes the
results.json of an earlier run (another build, the same machine) and shows
its module times beside these. --polyline, --boxes and --length run those
sections alone (any of them together), each kept in benchmarks/results.md
after the main table.
"""

import argparse
import json
import math
import os
import platform
import timeit

import bounds
import colours
import evaluation
import into_buffer
import length
import nearest
import polyline
import rational
import sampling
from context import HERE, SAMPLES, Context, Statement

README = os.path.join(HERE, os.pardir, "README.md")
TABLE_START = "<!-- benchmark table start -->"
TABLE_END = "<!-- benchmark table end -->"
POLYLINE_START = "<!-- polyline table start -->"
POLYLINE_END = "<!-- polyline table end -->"
BOXES_START = "<!-- boxes table start -->"
BOXES_END = "<!-- boxes table end -->"
LENGTH_START = "<!-- length table start -->"
LENGTH_END = "<!-- length table end -->"

# The table's rows come in this order.
CAPABILITIES = [evaluation, sampling, into_buffer, rational, colours, polyline,
                bounds, nearest, length]


def rows(context):
    """Every capability's rows, in the order of CAPABILITIES."""
    for capability in CAPABILITIES:
        yield from capability.rows(context)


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


def polyline_section(options, context):
    """The polyline rows' times and the segment counts, as markdown."""
    import flattening  # needs numpy, which the rest does not

    all_rows = list(polyline.rows(context))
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


def boxes_section(options, context):
    """The box and nearest-point rows, with the ratios they are held to:
    within the time of 100 sampled parameters, the cubic's box within three
    single calls."""
    all_rows = list(bounds.rows(context)) + list(nearest.rows(context))
    best = measure(all_rows, options.rounds, options.seconds)
    lines = ["| case | module ns | 100 parameters ns | module / 100 parameters "
             "| one call ns | module / one call |", "|---|---|---|---|---|---|"]
    for (_, label, _), times in zip(all_rows, best):
        module = times["module"]
        single = times.get("one call")
        lines.append("| %s | %.0f | %.0f | %.2f | %s | %s |" % (
            label, module, times["100 parameters"],
            module / times["100 parameters"],
            "%.0f" % single if single else "",
            "%.2f" % (module / single) if single else ""))
    header = "%s %s on %s, best of %d rounds\n\n" % (
        platform.python_implementation(), platform.python_version(),
        platform.machine(), options.rounds)
    body = header + "\n".join(lines)
    print(body)
    return body


def length_section(options, context):
    """The length rows' times, their pieces and the peer's error, as
    markdown."""
    header = "%s %s on %s, best of %d rounds\n\n" % (
        platform.python_implementation(), platform.python_version(),
        platform.machine(), options.rounds)
    body = header + length.section(measure, options.rounds, options.seconds,
                                   context)
    print(body)
    return body


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=0.02,
                        help="time of one round of the slowest contender of a row")
    parser.add_argument("--before", help="results.json of an earlier run")
    parser.add_argument("--polyline", action="store_true",
                        help="the polyline section alone")
    parser.add_argument("--boxes", action="store_true",
                        help="the section of boxes and nearest points alone")
    parser.add_argument("--length", action="store_true",
                        help="the length section alone")
    parser.add_argument("--update-readme", action="store_true")
    options = parser.parse_args()

    context = Context()
    # (option, title in results.md, markers, section)
    sections = [
        (options.polyline, "Polylines", POLYLINE_START, POLYLINE_END,
         polyline_section),
        (options.boxes, "Boxes and nearest points", BOXES_START, BOXES_END,
         boxes_section),
        (options.length, "Lengths", LENGTH_START, LENGTH_END, length_section),
    ]
    alone = any(chosen for chosen, *_ in sections)
    replacements = [(start, end, section(options, context))
                    for chosen, _, start, end, section in sections
                    if chosen or not alone]
    if not alone:
        replacements.append(main_table(options, context))
    # results.md holds the sections after the main table.
    results = os.path.join(HERE, "results.md")
    with open(results, encoding="utf-8") as source:
        text = source.read()
    for _, title, start, end, _ in sections:
        if start not in text:
            text += "\n## %s\n\n%s\n%s\n" % (title, start, end)
    for start, end, body in replacements:
        if start != TABLE_START:
            text = replace_between(text, start, end, body)
    with open(results, "w", encoding="utf-8") as target:
        target.write(text)
    if options.update_readme:
        with open(README, encoding="utf-8") as source:
            text = source.read()
        for start, end, body in replacements:
            text = replace_between(text, start, end, body)
        with open(README, "w", encoding="utf-8") as target:
            target.write(text)
        print("updated", os.path.abspath(README))


def main_table(options, context):
    before = None
    if options.before:
        with open(options.before, encoding="utf-8") as source:
            before = {label: times["module"]
                      for label, times in json.load(source).items()}
    all_rows = list(rows(context))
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
