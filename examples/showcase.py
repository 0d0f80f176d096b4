"""Draw what the two modules compute into an SVG picture (and a PNG where
Pillow is installed), and print a few of the values behind it.

Every curve is drawn as the polyline Arcwright gives for a tolerance, each of
its chords within that distance of the exact curve, with the fewest segments
it finds, and coloured with the hex text of a Tintwell colour; around each
curve, dotted, the box Arcwright proves holds it, and from a few points a
line to the curve's point nearest them. Run:
python3 examples/showcase.py [output.svg]
it finds, and coloured with the hex text of a Tintwell colour; one curve is
dashed, with markers at even spacing along it, from the parameters at given
lengths along it. Run: python3 examples/showcase.py [output.svg]
"""

import os
import sys
from xml.sax.saxutils import escape

import Arcwright
import Tintwell

WIDTH, HEIGHT = 960, 800
# Pixels: every chord of every curve is within this of the exact curve.
TOLERANCE = 0.25
GREY = Tintwell.ColourRGB(170, 170, 170)
BOX = Tintwell.ColourHex(b"#93a1a1")
PICK = Tintwell.ColourHex(b"#073642")
# Points whose nearest curve point is drawn: (row of the wave, x, y), and
# one inside the rational arch with its inner weights 0.25.
PICKED = [(3, 150, 255), (3, 330, 250), (4, 260, 450)]
ARCH_PICK = (810, 330)


def counted(count, noun):
    return "%d %s%s" % (count, noun, "" if count == 1 else "s")


def box_outline(points, weights=None):
    """The box of a curve as a closed polyline."""
    if weights is None:
        x0, y0, x1, y1 = Arcwright.bezier_curve_bounds(points)
    else:
        x0, y0, x1, y1 = Arcwright.rational_bezier_curve_bounds(points, weights)
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1], [x0, y0]]


def nearest_shapes(x, y, points, weights=None):
    """A line from (x, y) to the curve's point nearest it, and a mark at
    each end."""
    if weights is None:
        t, _ = Arcwright.bezier_curve_nearest(points, [x, y], TOLERANCE)
        px, py = Arcwright.bezier_curve(t, points)
    else:
        t, _ = Arcwright.rational_bezier_curve_nearest(points, weights, [x, y],
                                                       TOLERANCE)
        px, py = Arcwright.rational_bezier_curve(t, points, weights)
    return [("line", [[x, y], [px, py]], PICK, 1, False),
            ("rect", x - 3, y - 3, 6, PICK),
            ("rect", px - 3, py - 3, 6, PICK)]
# The dashed curve: dashes and gaps along it, in pixels, and its markers.
DASH, GAP = 18, 10
MARKERS = 12


def wave(count, left, top, width, height):
    """`count` control points zig-zagging across a box."""
    points = []
    for k in range(count):
        x = left + width * k // max(count - 1, 1)
        y = top + (height if k % 2 else 0) - (height // 3) * (k % 3 == 2)
        points.append([x, y])
    return points


def dashed(points, colour):
    """A curve as dashes of DASH pixels with gaps of GAP between them, each
    dash the polyline's part between the parameters at its ends' lengths,
    and MARKERS + 1 dots evenly spaced along the curve."""
    length = Arcwright.bezier_curve_length(points, TOLERANCE)
    ends = []
    start = 0.0
    while start < length:
        ends += [start, min(start + DASH, length)]
        start += DASH + GAP
    ts = Arcwright.bezier_curve_length_parameters(points, ends, TOLERANCE)
    vertices = Arcwright.bezier_curve_polyline_parameters(points, TOLERANCE)
    drawn = []
    for first, last in zip(ts[::2], ts[1::2]):
        inner = [t for t in vertices if first < t < last]
        dash = Arcwright.bezier_curve_points([first] + inner + [last], points)
        drawn.append(("line", dash, colour, 3, False))
    marks = Arcwright.bezier_curve_length_parameters(
        points, [length * k / MARKERS for k in range(MARKERS)] + [length],
        TOLERANCE)
    for x, y in Arcwright.bezier_curve_points(marks, points):
        drawn.append(("dot", x, y, 5, colour))
    return drawn, length


def shapes():
    """The picture as plain shapes: ("line", points, colour, width, dashed),
    ("rect", x, y, size, colour), ("dot", x, y, radius, colour) and ("text",
    x, y, text)."""
    drawn = []
    outlines = []
    waves = []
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
        waves.append(points)
        drawn.append(("line", points, GREY, 1, True))
        polyline = Arcwright.bezier_curve_polyline(points, TOLERANCE)
        drawn.append(("line", polyline, colour, 3, False))
        drawn.append(("text", 480, top + 34, "%d control points, %s %s, %s"
                      % (count, type(colour).__name__, colour.colour,
                         counted(len(polyline) - 1, "segment"))))
        outlines.append(("line", box_outline(points), BOX, 1, True))

    arch = [[680, 420], [700, 40], [920, 40], [940, 420]]
    drawn.append(("line", arch, GREY, 1, True))
    for k, middle in enumerate([0.25, 1.0, 4.0, 16.0]):
        colour = Tintwell.ColourCMYK(k * 30, 100 - k * 30, 0, 0)
        weights = [1.0, middle, middle, 1.0]
        polyline = Arcwright.rational_bezier_curve_polyline(arch, weights,
                                                            TOLERANCE)
        drawn.append(("line", polyline, colour, 2, False))
        drawn.append(("rect", 700, 452 + 22 * k, 14, colour))
        drawn.append(("text", 722, 464 + 22 * k, "rational, inner weights %g, "
                      "%s" % (middle, counted(len(polyline) - 1, "segment"))))
        outlines.append(("line", box_outline(arch, weights), BOX, 1, True))
    wavy = [[40, 700], [240, 560], [360, 980], [640, 520], [920, 720]]
    colour = Tintwell.ColourHex(b"#d33682")
    dashes, length = dashed(wavy, colour)
    drawn += dashes
    drawn.append(("text", 40, 620, "dashes of %d px, gaps of %d px and %d "
                  "markers evenly along a curve %.1f px long, from its length "
                  "parameters" % (DASH, GAP, MARKERS + 1, length)))
    drawn.append(("text", 480, 790, "every curve a polyline within %g px of "
                  "the exact curve" % TOLERANCE))
    drawn.append(("text", 480, 770, "dotted: the box that holds each curve; "
                  "lines: nearest points"))

    swatches = [
        Tintwell.ColourRGB(255, 128, 0),
        Tintwell.ColourRGB(300, -20, 90),
        Tintwell.ColourCMYK(50, 0, 100, 0),
        Tintwell.ColourCMYK(k=100),
        Tintwell.ColourHex(b"#FF8000"),
        Tintwell.ColourHex(b"#6c71c4"),
    ]
    for k, swatch in enumerate(swatches):
        x = 40 + k * 84
        drawn.append(("rect", x, 470, 64, swatch))
        drawn.append(("text", x, 556, swatch.colour))
        drawn.append(("text", x, 576, type(swatch).__name__))
    drawn += outlines
    for row, x, y in PICKED:
        drawn += nearest_shapes(x, y, waves[row])
    drawn += nearest_shapes(*ARCH_PICK, arch, [1.0, 0.25, 0.25, 1.0])
    return drawn


def css(colour):
    # ColourHex keeps the caller's case; SVG wants no more than a colour.
    return colour.colour.lower()


def to_svg(drawn):
    parts = []
    for shape in drawn:
        if shape[0] == "line":
            _, points, colour, width, dashed = shape
            path = " ".join("%.2f,%.2f" % (x, y) for x, y in points)
            dash = ' stroke-dasharray="4 4"' if dashed else ""
            parts.append('<polyline points="%s" fill="none" stroke="%s" '
                         'stroke-width="%d"%s/>' % (path, css(colour), width, dash))
        elif shape[0] == "rect":
            _, x, y, size, colour = shape
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s" '
                         'stroke="#333333"/>' % (x, y, size, size, css(colour)))
        elif shape[0] == "dot":
            _, x, y, radius, colour = shape
            parts.append('<circle cx="%.2f" cy="%.2f" r="%d" fill="white" '
                         'stroke="%s" stroke-width="2"/>' % (x, y, radius,
                                                             css(colour)))
        else:
            _, x, y, text = shape
            parts.append('<text x="%d" y="%d" font-family="sans-serif" '
                         'font-size="14">%s</text>' % (x, y, escape(text)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
            '<rect width="100%%" height="100%%" fill="white"/>%s</svg>\n'
            % (WIDTH, HEIGHT, "".join(parts)))


def write_png(drawn, path):
    """The same picture as a PNG, where Pillow is installed."""
    try:
        from PIL import Image, ImageDraw
    except ImportError:
        return False
    image = Image.new("RGB", (WIDTH, HEIGHT), "white")
    draw = ImageDraw.Draw(image)
    for shape in drawn:
        if shape[0] == "line":
            _, points, colour, width, _ = shape
            draw.line([tuple(p) for p in points], fill=css(colour), width=width)
        elif shape[0] == "rect":
            _, x, y, size, colour = shape
            draw.rectangle([x, y, x + size, y + size], fill=css(colour), outline="#333333")
        elif shape[0] == "dot":
            _, x, y, radius, colour = shape
            draw.ellipse([x - radius, y - radius, x + radius, y + radius],
                         fill="white", outline=css(colour), width=2)
        else:
            _, x, y, text = shape
            draw.text((x, y - 12), text, fill="black")
    image.save(path)
    return True


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "showcase.svg"
    print("factorial(20) =", Arcwright.factorial(20))
    print("combination(20, 10) =", Arcwright.combination(20, 10))
    print("bernstein_polynomial(1, 3, 0.1) =", Arcwright.bernstein_polynomial(1, 3, 0.1))
    print("bezier_curve(0.25, [[0, 0], [10, 5], [20, 0]]) =",
          Arcwright.bezier_curve(0.25, [[0, 0], [10, 5], [20, 0]]))
    print("rational_bezier_curve(0.5, [[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]) =",
          Arcwright.rational_bezier_curve(0.5, [[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]))
    print("bezier_curve_polyline_parameters([[0, 0], [10, 5], [20, 0]], 0.25) =",
          Arcwright.bezier_curve_polyline_parameters([[0, 0], [10, 5], [20, 0]], 0.25))
    print("bezier_curve_bounds([[0, 0], [10, 5], [20, 0]]) =",
          Arcwright.bezier_curve_bounds([[0, 0], [10, 5], [20, 0]]))
    print("bezier_curve_nearest([[0, 0], [10, 5], [20, 0]], [10, 0], 0.01) =",
          Arcwright.bezier_curve_nearest([[0, 0], [10, 5], [20, 0]], [10, 0], 0.01))
    print("bezier_curve_length([[0, 0], [10, 5], [20, 0]], 0.001) =",
          Arcwright.bezier_curve_length([[0, 0], [10, 5], [20, 0]], 0.001))
    cmyk = Tintwell.ColourCMYK(50, 0, 100, 0)
    print("ColourCMYK(50, 0, 100, 0) =", (cmyk.red, cmyk.green, cmyk.blue), cmyk.colour)

    drawn = shapes()
    with open(out, "w", encoding="utf-8") as svg:
        svg.write(to_svg(drawn))
    print("wrote", os.path.abspath(out))
    png = os.path.splitext(out)[0] + ".png"
    if write_png(drawn, png):
        print("wrote", os.path.abspath(png))


if __name__ == "__main__":
    main()
