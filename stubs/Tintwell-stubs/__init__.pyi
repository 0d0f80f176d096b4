"""A module to work with colours!"""

from typing import final

class GraphicsError(Exception):
    """Published beside the colour types; no operation raises it."""

class _ColourValues:
    # Not a runtime class: the read-only values every colour type shares.
    @property
    def red(self) -> int:
        """RGB red value of Colour"""
    @property
    def green(self) -> int:
        """RGB green value of Colour"""
    @property
    def blue(self) -> int:
        """RGB blue value of Colour"""
    @property
    def colour(self) -> str:
        """Hexadecimal colour value of Colour"""

@final
class Colour(_ColourValues):
    """The superclass of all quorvane colour classes"""
    def __init__(self, red: int = ..., green: int = ..., blue: int = ...) -> None: ...

@final
class ColourRGB(_ColourValues):
    """An object to represent quorvane colours using RGB values"""
    def __init__(self, red: int = ..., green: int = ..., blue: int = ...) -> None: ...

@final
class ColourCMYK(_ColourValues):
    """An object to represent quorvane colours using CMYK values"""
    def __init__(
        self, c: int = ..., m: int = ..., y: int = ..., k: int = ...
    ) -> None: ...

@final
class ColourHex(_ColourValues):
    """An object to represent quorvane colours using Hexadecimal values"""
    def __init__(self, colour: bytes = ...) -> None: ...
