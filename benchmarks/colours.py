"""The colour constructors against records that parse the same arguments,
and the hex text against Pillow and webcolors."""

import Tintwell


def rows(context):
    floor = context.floor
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
    if context.pillow_colours is not None:
        hex_row["Pillow getrgb"] = (context.pillow_colours.getrgb, ("#ff8000",))
    if context.webcolors is not None:
        hex_row["webcolors"] = (context.webcolors.hex_to_rgb, ("#ff8000",))
    yield ("colours", "ColourHex(b'#ff8000')", hex_row)
