import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import Arcwright

SHOWCASE = os.path.join(os.path.dirname(__file__), os.pardir, "examples", "showcase.py")


def test_showcase_draws_every_curve(tmp_path):
    out = tmp_path / "picture.svg"
    result = subprocess.run([sys.executable, SHOWCASE, str(out)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert "wrote %s" % out in result.stdout
    svg = ElementTree.parse(out).getroot()
    lines = svg.findall("{http://www.w3.org/2000/svg}polyline")
    # Five Bezier curves and one rational curve at four weights, each with
    # its control polygon; then the dashes of the dashed curve; then the nine
    # curves' boxes and four lines to nearest points.
    wavy = [[40, 700], [240, 560], [360, 980], [640, 520], [920, 720]]
    length = Arcwright.bezier_curve_length(wavy, 0.25)
    dash_count = -(-length // 28)
    assert dash_count > 20
    assert len(lines) == 5 * 2 + 1 + 4 + dash_count + 9 + 4
    dashes = lines[5 * 2 + 1 + 4:][:int(dash_count)]
    # The dashes run between the points at the parameters of their ends'
    # lengths, and the markers are the points at evenly spaced lengths.
    ends = Arcwright.bezier_curve_points(
        Arcwright.bezier_curve_length_parameters(wavy, [28.0, 46.0], 0.25),
        wavy)
    assert dashes[1].get("points").startswith("%.2f,%.2f " % tuple(ends[0]))
    assert dashes[1].get("points").endswith(" %.2f,%.2f" % tuple(ends[1]))
    dots = svg.findall("{http://www.w3.org/2000/svg}circle")
    marks = Arcwright.bezier_curve_points(
        Arcwright.bezier_curve_length_parameters(
            wavy, [length * k / 12 for k in range(12)] + [length], 0.25), wavy)
    assert [(float(dot.get("cx")), float(dot.get("cy"))) for dot in dots] == [
        (float("%.2f" % x), float("%.2f" % y)) for x, y in marks]
    strokes = {line.get("stroke") for line in lines}
    assert "#2aa198" in strokes and "#dc322f" in strokes
    # The curves are drawn through the polyline, its tolerance on the picture.
    texts = [text.text for text in svg.findall("{http://www.w3.org/2000/svg}text")]
    assert "every curve a polyline within 0.25 px of the exact curve" in texts
    quadratic = [[40, 114], [250, 170], [460, 96]]
    assert lines[3].get("points") == " ".join(
        "%.2f,%.2f" % (x, y)
        for x, y in Arcwright.bezier_curve_polyline(quadratic, 0.25))
    # The boxes are the module's, drawn around each curve.
    x0, y0, x1, y1 = Arcwright.bezier_curve_bounds(quadratic)
    assert lines[16 + int(dash_count)].get("points") == " ".join(
        "%.2f,%.2f" % corner
        for corner in [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)])
    # A line ends at the curve's point nearest its start.
    start, end = [tuple(map(float, p.split(","))) for p in
                  lines[-1].get("points").split()]
    t, distance = Arcwright.rational_bezier_curve_nearest(
        [[680, 420], [700, 40], [920, 40], [940, 420]], [1.0, 0.25, 0.25, 1.0],
        list(start), 0.25)
    assert abs(math.dist(start, end) - distance) < 0.01
    # One segment is one segment.
    assert any(text.endswith(", 1 segment") for text in texts)
    assert not any(re.search(r"\b1 segments", text) for text in texts)
