// The colour module's entry, its four types and its error class.
#include "colours.h"

#include <cstddef>
#include <cstring>

#include <structmember.h>

#include "compat.h"

namespace tintwell {

// Stays null until the module entry creates the class. It lies outside the unnamed namespace and
// so has external linkage, unlike the tables below.
PyObject *colour_error = nullptr;

namespace {

// A record holds only ints and inline characters, no references to other objects, so freeing its
// memory is all there is to do.
void dealloc_colour(PyObject *self) { Py_TYPE(self)->tp_free(self); }

// The stored text, one character per byte.
PyObject *get_colour_text(PyObject *self, void *) {
  const char *text = reinterpret_cast<ColourObject *>(self)->colour;
  // Latin-1 maps every byte to a character, so decoding works even for a hexadecimal text with
  // bytes above 127, which is stored as given. A record not yet filled reads as an empty string.
  return PyUnicode_DecodeLatin1(
      text, static_cast<Py_ssize_t>(std::strlen(text)), nullptr);
}

PyMemberDef colour_members[] = {
    {const_cast<char *>("red"), T_INT, offsetof(ColourObject, red), READONLY,
     const_cast<char *>("RGB red value of Colour")},
    {const_cast<char *>("green"), T_INT, offsetof(ColourObject, green),
     READONLY, const_cast<char *>("RGB green value of Colour")},
    {const_cast<char *>("blue"), T_INT, offsetof(ColourObject, blue), READONLY,
     const_cast<char *>("RGB blue value of Colour")},
    {nullptr, 0, 0, 0, nullptr},
};

// The null setter makes the attribute read-only, like the members above, so the text and the
// channels cannot be changed separately through attributes.
PyGetSetDef colour_getset[] = {
    {const_cast<char *>("colour"), get_colour_text, nullptr,
     const_cast<char *>("Hexadecimal colour value of Colour"), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The four types differ only in name, doc and constructor slots.
PyTypeObject colour_type(const char *name, const char *doc, newfunc create,
                         initproc init, vectorcallfunc call) {
  // Value initialisation zeroes every slot not set below, which PyType_Ready then inherits or
  // fills in. Returning the type by value is possible only because this happens before
  // PyType_Ready, which records the type's address elsewhere.
  PyTypeObject type{};
  quorvane::set_static_refcount(reinterpret_cast<PyObject *>(&type));
  type.tp_name = name;
  type.tp_basicsize = sizeof(ColourObject);
  type.tp_itemsize = 0;
  type.tp_dealloc = dealloc_colour;
  type.tp_flags = Py_TPFLAGS_DEFAULT;
  type.tp_doc = doc;
  type.tp_members = colour_members;
  type.tp_getset = colour_getset;
  type.tp_init = init;
  type.tp_new = create;
  quorvane::set_type_vectorcall(type, call);
  return type;
}

// Colour alone uses the generic creation slot, so its text is empty until initialisation runs. The
// other three start as "#000000". The order must match colour_type_names, which is indexed in
// parallel.
PyTypeObject colour_types[] = {
    colour_type("quorvane.Colour",
                "The superclass of all quorvane colour classes",
                PyType_GenericNew, init_rgb_colour, call_rgb_colour),
    colour_type("quorvane.ColourRGB",
                "An object to represent quorvane colours using RGB values",
                new_black_colour, init_rgb_colour, call_rgb_colour),
    colour_type("quorvane.ColourCMYK",
                "An object to represent quorvane colours using CMYK values",
                new_black_colour, init_cmyk_colour, call_cmyk_colour),
    colour_type(
        "quorvane.ColourHex",
        "An object to represent quorvane colours using Hexadecimal values",
        new_black_colour, init_hex_colour, call_hex_colour),
};

const char *const colour_type_names[] = {"Colour", "ColourRGB", "ColourCMYK",
                                         "ColourHex"};

PyMethodDef colour_module_methods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef colour_module = {
    PyModuleDef_HEAD_INIT,
    "TintwellModule",
    "A module to work with colours!",
    -1,
    colour_module_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

} // namespace tintwell

PyMODINIT_FUNC PyInit_Tintwell(void) {
  using tintwell::colour_error;
  using tintwell::colour_types;
  // The types must be ready before they are exposed. A failure here has no module to release yet.
  for (PyTypeObject &type : colour_types)
    if (PyType_Ready(&type) < 0)
      return nullptr;
  PyObject *module = PyModule_Create2(&tintwell::colour_module, 1013);
  if (!module)
    return nullptr;
  // PyModule_AddObject takes over a reference when it succeeds, so each type gets one to give away
  // beforehand.
  for (PyTypeObject &type : colour_types)
    Py_INCREF(&type);
  for (std::size_t index = 0; index < 4; ++index) {
    PyObject *type = reinterpret_cast<PyObject *>(&colour_types[index]);
    if (PyModule_AddObject(module, tintwell::colour_type_names[index], type) <
        0) {
      // The types not yet added keep the references taken for them: static
      // types are never freed, so the extra counts cost nothing.
      Py_DECREF(type);
      // Dropping the module also drops the types already added to it.
      Py_DECREF(module);
      return nullptr;
    }
  }
  colour_error =
      PyErr_NewException("quorvane.GraphicsError.Colours", nullptr, nullptr);
  // One reference for colour_error, one for the module attribute.
  Py_XINCREF(colour_error);
  // On success the module owns one of the two references. On failure none was taken, so both are
  // released below and the pointer returns to null. A class that could not be created also ends up
  // there, because adding a null object fails.
  if (PyModule_AddObject(module, "GraphicsError", colour_error) == 0)
    return module;
  if (colour_error) {
    Py_DECREF(colour_error);
    Py_CLEAR(colour_error);
  }
  Py_DECREF(module);
  return nullptr;
}
