"""What a call gives, as a value to compare: its result, or its error's
class with the module's own error's arguments or another error's text; and
the tolerance as the parser's "d" converts it."""

import ctypes
import warnings

from Arcwright import GraphicsError


def outcome(call, *args):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            return "value", call(*args)
        except GraphicsError as error:
            return GraphicsError, error.args
        except Exception as error:  # noqa: BLE001 - compared by the caller
            return type(error), str(error)


def parser_double(value):
    """The tolerance as the parser's "d" converts it, with its errors."""
    convert = ctypes.pythonapi.PyFloat_AsDouble
    convert.restype = ctypes.c_double
    convert.argtypes = [ctypes.py_object]
    return convert(value)
