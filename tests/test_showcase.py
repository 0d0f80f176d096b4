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
    # its control polygon; then the nine curves' boxes and four lines to
    # nearest points.
    assert len(lines) == 5 * 2 + 1 + 4 + 9 + 4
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
    assert lines[16].get("points") == " ".join(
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
