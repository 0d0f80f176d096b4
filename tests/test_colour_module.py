import importlib
import sys

import pytest

import Tintwell

TYPES = {
    "Colour": "The superclass of all quorvane colour classes",
    "ColourRGB": "An object to represent quorvane colours using RGB values",
    "ColourCMYK": "An object to represent quorvane colours using CMYK values",
    "ColourHex": "An object to represent quorvane colours using Hexadecimal "
    "values",
}
ATTRIBUTE_DOCS = {
    "red": "RGB red value of Colour",
    "green": "RGB green value of Colour",
    "blue": "RGB blue value of Colour",
    "colour": "Hexadecimal colour value of Colour",
}


def test_module_front():
    assert Tintwell.__name__ == "TintwellModule"
    assert Tintwell.__doc__ == "A module to work with colours!"
    public = {name for name in dir(Tintwell) if not name.startswith("__")}
    assert public == set(TYPES) | {"GraphicsError"}
    assert not any(callable(getattr(Tintwell, name)) and not isinstance(
        getattr(Tintwell, name), type) for name in dir(Tintwell))


def test_error_class():
    error = Tintwell.GraphicsError
    assert error.__name__ == "Colours"
    assert error.__module__ == "quorvane.GraphicsError"
    assert error.__bases__ == (Exception,)


@pytest.mark.parametrize("name, doc", sorted(TYPES.items()))
def test_types(name, doc):
    colour_type = getattr(Tintwell, name)
    assert colour_type.__name__ == name
    assert colour_type.__module__ == "quorvane"
    assert colour_type.__qualname__ == name
    assert repr(colour_type) == "<class 'quorvane.%s'>" % name
    assert colour_type.__doc__ == doc
    assert colour_type.__bases__ == (object,)
    for other in set(TYPES) - {name}:
        assert not issubclass(colour_type, getattr(Tintwell, other))
    with pytest.raises(TypeError):
        type("Sub", (colour_type,), {})
    instance = colour_type()
    assert repr(instance).startswith("<quorvane.%s object at " % name)
    assert instance == instance and instance != colour_type()
    assert hash(instance) == hash(instance)
    for attribute, attribute_doc in ATTRIBUTE_DOCS.items():
        assert getattr(colour_type, attribute).__doc__ == attribute_doc
        with pytest.raises(AttributeError):
            setattr(instance, attribute, 1)
    with pytest.raises(AttributeError):
        instance.extra = 1


def test_reimport_serves_the_same_objects():
    first = sys.modules.pop("Tintwell")
    try:
        again = importlib.import_module("Tintwell")
        assert again.GraphicsError is first.GraphicsError
        assert again.ColourHex is first.ColourHex
    finally:
        sys.modules["Tintwell"] = first
