// Creation and initialisation of the colour types.
#include <cstring>

#include "arguments.h"
#include "colours.h"
#include "compat.h"
#include "errors.h"

namespace tintwell {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr char black_text[] = "#000000";
constexpr std::size_t text_length = sizeof(black_text) - 1;

ColourObject *as_colour(PyObject *self) {
  return reinterpret_cast<ColourObject *>(self);
}

// Two hexadecimal digits hold 0 to 255; a channel outside that range shows
// clamped in the text, as CSS clamps an out-of-range rgb().
void write_channel(char *text, int channel) {
  const int shown = channel < 0 ? 0 : (channel > 255 ? 255 : channel);
  text[0] = hex_digits[shown >> 4];
  text[1] = hex_digits[shown & 15];
}

void store_channels(ColourObject *colour, int red, int green, int blue) {
  colour->red = red;
  colour->green = green;
  colour->blue = blue;
  colour->colour[0] = '#';
  write_channel(colour->colour + 1, red);
  write_channel(colour->colour + 3, green);
  write_channel(colour->colour + 5, blue);
  colour->colour[7] = '\0';
}

int clamp_ink(int ink) { return ink < 0 ? 0 : (ink > 100 ? 100 : ink); }

// 255 (100 - ink)(100 - k) / 10000, rounded half up in exact integers.
int cmyk_channel(int ink, int black) {
  return (255 * (100 - clamp_ink(ink)) * (100 - clamp_ink(black)) + 5000) /
         10000;
}

// The value of one character of a hexadecimal text, from its signed 8-bit
// code. Nothing is validated: 'g' counts 16, a space -16, byte 255 -49.
int hex_digit_value(char character) {
  const auto code = static_cast<signed char>(character);
  return code > '9' ? (code & 7) + 9 : code - '0';
}

int hex_channel(const char *digits) {
  return hex_digit_value(digits[0]) * 16 + hex_digit_value(digits[1]);
}

// The text of a bytes object that holds exactly a lead character and six
// digits, with no zero byte; null (with no error) for anything else.
const char *seven_byte_text(PyObject *bytes) {
  const char *text = PyBytes_AS_STRING(bytes);
  if (PyBytes_GET_SIZE(bytes) != static_cast<Py_ssize_t>(text_length) ||
      std::strlen(text) != text_length)
    return nullptr;
  return text;
}

// Channels and text from a checked seven-byte text, kept as given.
void store_hex_text(ColourObject *colour, const char *text) {
  char copy[text_length + 1];
  // Seven characters and the zero byte that ends every bytes object.
  std::memcpy(copy, text, sizeof(copy));
  colour->red = hex_channel(copy + 1);
  colour->green = hex_channel(copy + 3);
  colour->blue = hex_channel(copy + 5);
  std::memcpy(colour->colour, copy, sizeof(copy));
}

const char *const rgb_keywords[] = {"red", "green", "blue", nullptr};
const char *const cmyk_keywords[] = {"c", "m", "y", "k", nullptr};
const char *const hex_keywords[] = {"colour", nullptr};

} // namespace

PyObject *new_black_colour(PyTypeObject *type, PyObject *, PyObject *) {
  PyObject *self = type->tp_alloc(type, 0);
  if (!self)
    return nullptr;
  std::memcpy(as_colour(self)->colour, black_text, text_length);
  return self;
}

int init_rgb_colour(PyObject *self, PyObject *args, PyObject *kwargs) {
  int red = 0, green = 0, blue = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|iii",
                                   quorvane::keyword_list(rgb_keywords), &red,
                                   &green, &blue))
    return -1;
  store_channels(as_colour(self), red, green, blue);
  return 0;
}

int init_cmyk_colour(PyObject *self, PyObject *args, PyObject *kwargs) {
  int c = 0, m = 0, y = 0, k = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|iiii",
                                   quorvane::keyword_list(cmyk_keywords), &c,
                                   &m, &y, &k))
    return -1;
  store_channels(as_colour(self), cmyk_channel(c, k), cmyk_channel(m, k),
                 cmyk_channel(y, k));
  return 0;
}

int init_hex_colour(PyObject *self, PyObject *args, PyObject *kwargs) {
  PyObject *value = nullptr;
  if (!PyArg_ParseTupleAndKeywords(
          args, kwargs, "|O", quorvane::keyword_list(hex_keywords), &value))
    return -1;
  ColourObject *colour = as_colour(self);
  if (!value) {
    store_channels(colour, 0, 0, 0);
    return 0;
  }
  if (!PyBytes_AsString(value))
    return -1;
  // Anything but a lead character and six digits would be read or written
  // past the 8-byte text.
  const char *text = seven_byte_text(value);
  if (!text) {
    quorvane::raise_with_message(
        PyExc_ValueError,
        quorvane::OwnedRef(PyUnicode_FromFormat(
            "colour must be 7 bytes, a lead character and six hexadecimal "
            "digits such as b'#ff8000', not %.200R",
            value)));
    return -1;
  }
  store_hex_text(colour, text);
  return 0;
}

namespace {

using quorvane::has_keywords;

// Up to `count` positional exact ints, each within the parser's "i" range;
// those not given are 0, as the parser leaves them.
bool exact_ints(PyObject *const *args, Py_ssize_t nargs, Py_ssize_t count,
                int *values) {
  if (nargs > count)
    return false;
  for (Py_ssize_t index = 0; index < count; ++index)
    values[index] = 0;
  for (Py_ssize_t index = 0; index < nargs; ++index)
    if (!quorvane::exact_int_argument(args[index], values[index]))
      return false;
  return true;
}

// Every call that the fast path does not take runs the type's creation and
// initialisation slots, through the very call that the interpreter makes for
// a type without a vectorcall.
PyObject *call_through_slots(PyObject *type, PyObject *const *args,
                             Py_ssize_t nargs, PyObject *kwnames) {
  const quorvane::OwnedRef tuple = quorvane::argument_tuple(args, nargs);
  if (!tuple)
    return nullptr;
  quorvane::OwnedRef kwargs;
  if (has_keywords(kwnames)) {
    kwargs = quorvane::keyword_dict(args + nargs, kwnames);
    if (!kwargs)
      return nullptr;
  }
  return PyType_Type.tp_call(type, tuple.get(), kwargs.get());
}

// A new object of a colour type, allocated as every creation slot allocates
// it; its record is then filled in full by the caller.
ColourObject *allocate_colour(PyObject *type) {
  auto *colour_type = reinterpret_cast<PyTypeObject *>(type);
  return as_colour(colour_type->tp_alloc(colour_type, 0));
}

PyObject *rgb_colour(PyObject *type, int red, int green, int blue) {
  ColourObject *colour = allocate_colour(type);
  if (!colour)
    return nullptr;
  store_channels(colour, red, green, blue);
  return reinterpret_cast<PyObject *>(colour);
}

} // namespace

PyObject *call_rgb_colour(PyObject *type, PyObject *const *args,
                          std::size_t nargsf, PyObject *kwnames) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  int channel[3];
  if (has_keywords(kwnames) || !exact_ints(args, nargs, 3, channel))
    return call_through_slots(type, args, nargs, kwnames);
  return rgb_colour(type, channel[0], channel[1], channel[2]);
}

PyObject *call_cmyk_colour(PyObject *type, PyObject *const *args,
                           std::size_t nargsf, PyObject *kwnames) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  int ink[4];
  if (has_keywords(kwnames) || !exact_ints(args, nargs, 4, ink))
    return call_through_slots(type, args, nargs, kwnames);
  return rgb_colour(type, cmyk_channel(ink[0], ink[3]),
                    cmyk_channel(ink[1], ink[3]), cmyk_channel(ink[2], ink[3]));
}

PyObject *call_hex_colour(PyObject *type, PyObject *const *args,
                          std::size_t nargsf, PyObject *kwnames) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  if (has_keywords(kwnames) || nargs > 1)
    return call_through_slots(type, args, nargs, kwnames);
  if (nargs == 0)
    return rgb_colour(type, 0, 0, 0);
  const char *text =
      PyBytes_CheckExact(args[0]) ? seven_byte_text(args[0]) : nullptr;
  if (!text)
    return call_through_slots(type, args, nargs, kwnames);
  ColourObject *colour = allocate_colour(type);
  if (!colour)
    return nullptr;
  store_hex_text(colour, text);
  return reinterpret_cast<PyObject *>(colour);
}

} // namespace tintwell
