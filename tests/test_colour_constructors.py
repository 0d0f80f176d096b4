import pytest
from hypothesis import given
from hypothesis import strategies as st

from Tintwell import Colour, ColourCMYK, ColourHex, ColourRGB


class Text(bytes):
    pass


def values(colour):
    return colour.red, colour.green, colour.blue, colour.colour


@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda: ColourRGB(), (0, 0, 0, "#000000")),
        (lambda: ColourRGB(255, 128, 0), (255, 128, 0, "#ff8000")),
        (lambda: Colour(10, 11, 12), (10, 11, 12, "#0a0b0c")),
        (lambda: ColourRGB(10, 11, 12), (10, 11, 12, "#0a0b0c")),
        (lambda: Colour(), (0, 0, 0, "#000000")),
        (lambda: ColourRGB(blue=10), (0, 0, 10, "#00000a")),
        (lambda: ColourRGB(1, blue=3), (1, 0, 3, "#010003")),
        (lambda: ColourRGB(300, -1, 0), (300, -1, 0, "#ff0000")),
        (lambda: Colour(2**31 - 1, -(2**31), 256), (2**31 - 1, -(2**31), 256,
                                                    "#ff00ff")),
        (lambda: ColourCMYK(), (255, 255, 255, "#ffffff")),
        (lambda: ColourCMYK(k=100), (0, 0, 0, "#000000")),
        (lambda: ColourCMYK(50, 0, 100, 0), (128, 255, 0, "#80ff00")),
        (lambda: ColourCMYK(-20, 250, 0, -5), (255, 0, 255, "#ff00ff")),
        (lambda: ColourCMYK(c=10, k=10), (207, 230, 230, "#cfe6e6")),
        (lambda: ColourHex(), (0, 0, 0, "#000000")),
        (lambda: ColourHex(b"#ff8000"), (255, 128, 0, "#ff8000")),
        (lambda: ColourHex(colour=b"#FF8000"), (255, 128, 0, "#FF8000")),
        (lambda: ColourHex(b"x0a0B0c"), (10, 11, 12, "x0a0B0c")),
        (lambda: ColourHex(b"#g00000"), (256, 0, 0, "#g00000")),
        (lambda: ColourHex(b"#G0 0\xff0"), (256, -256, -784, "#G0 0\xff0")),
        (lambda: ColourHex(Text(b"#102030")), (16, 32, 48, "#102030")),
    ],
)
def test_constructors(make, expected):
    assert values(make()) == expected


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: ColourRGB(1, 2, 3, 4), TypeError),
        (lambda: ColourRGB(alpha=1), TypeError),
        (lambda: ColourRGB(1, red=1), TypeError),
        (lambda: ColourRGB(1.5), TypeError),
        (lambda: ColourRGB(2**31), OverflowError),
        (lambda: Colour("1"), TypeError),
        (lambda: ColourCMYK(1, 2, 3, 4, 5), TypeError),
        (lambda: ColourCMYK(cyan=1), TypeError),
        (lambda: ColourCMYK(k=-(2**31) - 1), OverflowError),
        (lambda: ColourHex(b"#000000", b"#000000"), TypeError),
        (lambda: ColourHex(hex=b"#000000"), TypeError),
        (lambda: ColourHex("#ff8000"), TypeError),
        (lambda: ColourHex(None), TypeError),
        (lambda: ColourHex(bytearray(b"#ff8000")), TypeError),
        (lambda: ColourHex(b"#fff"), ValueError),
        (lambda: ColourHex(b""), ValueError),
        (lambda: ColourHex(b"#ff80001"), ValueError),
        (lambda: ColourHex(b"#ff\x008000"[:7]), ValueError),
        (lambda: ColourHex(b"#" * 2**20), ValueError),
    ],
)
def test_constructor_errors(call, error):
    with pytest.raises(error):
        call()


def test_hex_length_message():
    with pytest.raises(ValueError) as caught:
        ColourHex(b"#ff80")
    assert "b'#ff80'" in str(caught.value)
    assert "b'#ff8000'" in str(caught.value)


@pytest.mark.parametrize(
    "colour, again, expected",
    [
        (ColourRGB(1, 2, 3), dict(green=5), (0, 5, 0, "#000500")),
        (Colour(1, 2, 3), dict(), (0, 0, 0, "#000000")),
        (ColourCMYK(0, 0, 0, 50), dict(m=100), (255, 0, 255, "#ff00ff")),
        (ColourHex(b"#102030"), dict(colour=b"#0a0b0c"), (10, 11, 12,
                                                          "#0a0b0c")),
        (ColourHex(b"#102030"), dict(), (0, 0, 0, "#000000")),
    ],
)
def test_reinitialisation(colour, again, expected):
    colour.__init__(**again)
    assert values(colour) == expected


@pytest.mark.parametrize(
    "colour, bad",
    [
        (ColourRGB(1, 2, 3), dict(red=1.5)),
        (ColourRGB(1, 2, 3), dict(hue=1)),
        (Colour(1, 2, 3), dict(blue=2**40)),
        (ColourCMYK(1, 2, 3, 4), dict(c="1")),
        (ColourHex(b"#102030"), dict(colour="#ffffff")),
        (ColourHex(b"#102030"), dict(colour=b"#fff")),
        (ColourHex(b"#102030"), dict(colour=b"#ff\x00fff")),
    ],
)
def test_failed_reinitialisation_changes_nothing(colour, bad):
    before = values(colour)
    with pytest.raises((TypeError, ValueError, OverflowError)):
        colour.__init__(**bad)
    assert values(colour) == before


@pytest.mark.parametrize(
    "colour_type, expected",
    [
        (Colour, (0, 0, 0, "")),
        (ColourRGB, (0, 0, 0, "#000000")),
        (ColourCMYK, (0, 0, 0, "#000000")),
        (ColourHex, (0, 0, 0, "#000000")),
    ],
)
def test_new_alone(colour_type, expected):
    assert values(colour_type.__new__(colour_type)) == expected
    assert values(colour_type.__new__(colour_type, 9, 9, foo=1)) == expected


def hex_value(code):
    signed = code - 256 if code > 127 else code
    return (signed & 7) + 9 if signed > 57 else signed - 48


@given(st.binary(min_size=7, max_size=7).filter(lambda b: 0 not in b))
def test_hex_channels_by_the_character_rule(text):
    colour = ColourHex(text)
    expected = [hex_value(text[k]) * 16 + hex_value(text[k + 1])
                for k in (1, 3, 5)]
    assert [colour.red, colour.green, colour.blue] == expected
    assert colour.colour == text.decode("latin-1")


@given(st.integers(0, 255), st.integers(0, 255), st.integers(0, 255))
def test_hex_round_trip(red, green, blue):
    text = ColourRGB(red, green, blue).colour
    assert text == "#%02x%02x%02x" % (red, green, blue)
    assert values(ColourHex(text.encode())) == (red, green, blue, text)


INKS = st.integers(-(2**31), 2**31 - 1)


@given(INKS, INKS, INKS, INKS)
def test_cmyk_against_formula(c, m, y, k):
    def channel(ink):
        ink = min(max(ink, 0), 100)
        black = min(max(k, 0), 100)
        exact = 255 * (100 - ink) * (100 - black)
        whole, rest = divmod(exact, 10000)
        return whole + (1 if 2 * rest >= 10000 else 0)

    colour = ColourCMYK(c, m, y, k)
    expected = (channel(c), channel(m), channel(y))
    assert (colour.red, colour.green, colour.blue) == expected
    assert colour.colour == "#%02x%02x%02x" % expected
