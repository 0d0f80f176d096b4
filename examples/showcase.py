"""Draw what the two modules compute into an SVG picture (and a PNG where
Pillow is installed), and print a few of the values behind it.

Run: python3 examples/showcase.py [output.svg]
"""

import math
import os
import sys
from xml.sax.saxutils import escape

import Arcwright
import Tintwell

WIDTH, HEIGHT = 960, 640
SAMPLES = 120


def wave(count, left, top, width, height):
    """`count` control points zig-zagging across a box."""
    points = []
    for k in range(count):
        x = left + width * k // max(count - 1, 1)
        y = top + (height if k % 2 else 0) - (height // 3) * (k % 3 == 2)
        points.append([x, y])
    return points


def sample(curve, *args):
    return [curve(k / SAMPLES, *args) for k in range(SAMPLES + 1)]


def polyline(points, colour, width, dash=False):
    path = " ".join("%.2f,%.2f" % (x, y) for x, y in points)
    extra = ' stroke-dasharray="4 4"' if dash else ""
    return (
        '<polyline points="%s" fill="none" stroke="%s" stroke-width="%s"%s/>'
        % (path, colour, width, extra)
    )


def label(x, y, text):
    return '<text x="%d" y="%d" font-family="sans-serif" font-size="14">%s</text>' % (
        x, y, escape(text))


def build_picture():
    shapes = []
    curve_colours = [
        Tintwell.ColourRGB(220, 50, 47),
        Tintwell.ColourCMYK(100, 40, 0, 10),
        Tintwell.ColourHex(b"#2aa198"),
        Tintwell.ColourRGB(red=108, green=113, blue=196),
        Tintwell.ColourCMYK(0, 60, 100, 0),
    ]
    for row, (count, colour) in enumerate(zip([2, 3, 5, 12, 20], curve_colours)):
        top = 30 + row * 84
        points = wave(count, 40, top, 420, 56)
        shapes.append(polyline(points, "#bbbbbb", 1, dash=True))
        shapes.append(polyline(sample(Arcwright.bezier_curve, points), colour.colour, 3))
        shapes.append(label(470, top + 34, "%d control points, %s" % (count, colour.colour)))

    arch = [[560, 400], [640, 60], [860, 60], [920, 400]]
    shapes.append(polyline(arch, "#bbbbbb", 1, dash=True))
    for k, middle in enumerate([0.25, 1.0, 4.0, 16.0]):
        colour = Tintwell.ColourCMYK(k * 30, 100 - k * 30, 0, 0)
        weights = [1.0, middle, middle, 1.0]
        shapes.append(polyline(sample(Arcwright.rational_bezier_curve, arch, weights), colour.colour, 2))
        shapes.append(label(600, 440 + 20 * k, "rational, inner weights %g" % middle))

    swatches = [
        Tintwell.ColourRGB(255, 128, 0),
        Tintwell.ColourRGB(300, -20, 90),
        Tintwell.ColourCMYK(50, 0, 100, 0),
        Tintwell.ColourCMYK(k=100),
        Tintwell.ColourHex(b"#FF8000"),
        Tintwell.ColourHex(b"#6c71c4"),
    ]
    for k, swatch in enumerate(swatches):
        x = 40 + k * 80
        shapes.append('<rect x="%d" y="470" width="64" height="64" fill="%s" stroke="#333"/>'
                      % (x, swatch.colour.lower()))
        shapes.append(label(x, 556, swatch.colour))
        shapes.append(label(x, 576, type(swatch).__name__))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
        '<rect width="100%%" height="100%%" fill="white"/>%s</svg>\n'
        % (WIDTH, HEIGHT, "".join(shapes))
    )


def write_png(svg_path):
    """A PNG of the curves and swatches, where Pillow is installed."""
    try:
        from PIL import Image, ImageDraw
    except ImportError:
        return None
    image = Image.new("RGB", (WIDTH, HEIGHT), "white")
    draw = ImageDraw.Draw(image)
    for row, count in enumerate([2, 3, 5, 12, 20]):
        points = wave(count, 40, 30 + row * 84, 420, 56)
        colour = Tintwell.ColourHex(b"#2aa198")
        draw.line([tuple(p) for p in sample(Arcwright.bezier_curve, points)],
                  fill=(colour.red, colour.green, colour.blue), width=3)
    png_path = os.path.splitext(svg_path)[0] + ".png"
    image.save(png_path)
    return png_path


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "showcase.svg"
    print("factorial(20) =", Arcwright.factorial(20))
    print("combination(20, 10) =", Arcwright.combination(20, 10))
    print("bernstein_polynomial(1, 3, 0.1) =", Arcwright.bernstein_polynomial(1, 3, 0.1))
    print("bezier_curve(0.25, [[0, 0], [10, 5], [20, 0]]) =",
          Arcwright.bezier_curve(0.25, [[0, 0], [10, 5], [20, 0]]))
    print("rational_bezier_curve(0.5, [[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]) =",
          Arcwright.rational_bezier_curve(0.5, [[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]))
    cmyk = Tintwell.ColourCMYK(50, 0, 100, 0)
    print("ColourCMYK(50, 0, 100, 0) =", (cmyk.red, cmyk.green, cmyk.blue), cmyk.colour)
    with open(out, "w", encoding="utf-8") as svg:
        svg.write(build_picture())
    print("wrote", os.path.abspath(out))
    png = write_png(out)
    if png:
        print("wrote", os.path.abspath(png))


if __name__ == "__main__":
    main()
