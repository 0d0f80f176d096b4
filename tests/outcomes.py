"""What a call gives, as a value to compare: its result, or its error's
class with the module's own error's arguments or another error's text; and
the tolerance as the parser's "d" converts it."""

import ctypes
import warnings

from Arcwright import GraphicsError
from reference import CurveError, PolylineValueError


def outcome(call, *args):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            return "value", call(*args)
        except GraphicsError as error:
            return GraphicsError, error.args
        except Exception as error:  # noqa: BLE001 - compared by the caller
            return type(error), str(error)


def model_refusal(checks):
    """What the model's checks refuse, in outcome()'s form with a
    conversion's error by its class alone, or ("value", what they return)."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            return "value", checks()
        except CurveError as error:
            return GraphicsError, ("\n\nGraphicsError: %s" % error,)
        except PolylineValueError as error:
            return ValueError, str(error)
        except Exception as error:  # noqa: BLE001 - a conversion's error
            return type(error), None


def parser_double(value):
    """The tolerance as the parser's "d" converts it, with its errors."""
    convert = ctypes.pythonapi.PyFloat_AsDouble
    convert.restype = ctypes.c_double
    convert.argtypes = [ctypes.py_object]
    return convert(value)
