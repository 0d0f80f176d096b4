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
    # its control polygon.
    assert len(lines) == 5 * 2 + 1 + 4
    strokes = {line.get("stroke") for line in lines}
    assert "#2aa198" in strokes and "#dc322f" in strokes
    # The curves are drawn through the polyline, its tolerance on the picture.
    texts = [text.text for text in svg.findall("{http://www.w3.org/2000/svg}text")]
    assert "every curve a polyline within 0.25 px of the exact curve" in texts
    quadratic = [[40, 114], [250, 170], [460, 96]]
    assert lines[3].get("points") == " ".join(
        "%.2f,%.2f" % (x, y)
        for x, y in Arcwright.bezier_curve_polyline(quadratic, 0.25))
