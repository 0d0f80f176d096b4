import os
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
    # its control polygon, then the dashes of the dashed curve.
    dashes = lines[5 * 2 + 1 + 4:]
    assert len(dashes) > 20
    # The dashes run between the points at the parameters of their ends'
    # lengths, and the markers are the points at evenly spaced lengths.
    wavy = [[40, 700], [240, 560], [360, 980], [640, 520], [920, 720]]
    length = Arcwright.bezier_curve_length(wavy, 0.25)
    assert len(dashes) == -(-length // 28)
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
