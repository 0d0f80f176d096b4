// Creation and initialisation of the colour types.
#include <cstring>

#include "colours.h"
#include "compat.h"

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
  const char *text = PyBytes_AsString(value);
  if (!text)
    return -1;
  // Anything but a lead character and six digits would be read or written
  // past the 8-byte text.
  if (PyBytes_GET_SIZE(value) != static_cast<Py_ssize_t>(text_length) ||
      std::strlen(text) != text_length) {
    PyErr_Format(PyExc_ValueError,
                 "colour must be 7 bytes, a lead character and six "
                 "hexadecimal digits such as b'#ff8000', not %.200R",
                 value);
    return -1;
  }
  char copy[text_length + 1];
  std::memcpy(copy, text, sizeof(copy));
  colour->red = hex_channel(copy + 1);
  colour->green = hex_channel(copy + 3);
  colour->blue = hex_channel(copy + 5);
  std::memcpy(colour->colour, copy, sizeof(copy));
  return 0;
}

} // namespace tintwell
