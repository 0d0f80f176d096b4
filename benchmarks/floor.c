/* The floors the benchmark measures the modules against: functions and types
 * that take the same arguments, read every coordinate (list access, number
 * test, conversion) and build the same result, but do no curve arithmetic.
 * The *_basis variants add the work per point that the specified Bernstein
 * sum does: three factorial loops, one division and two calls of pow.
 *
 * The fast_* functions and the Fast* types take their arguments as the
 * modules now do, through the fast calling convention (an argument vector,
 * exact types read directly) and, for the types, vectorcall. The others parse
 * an argument tuple with PyArg_ParseTuple, as the modules did before. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <math.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>

/* Counts down from n, so factorial(4) is 4 * 3 * 2 = 24, and zero or a negative n gives 1. The
   product is exact up to 20!, wraps modulo 2^64 beyond that, and reaches zero from 66! on, where
   the loop can stop early. */
static uint64_t factorial(int32_t n) {
  uint64_t product = 1;
  for (int64_t factor = n; factor > 1 && product != 0; --factor)
    product *= (uint64_t)factor;
  return product;
}

/* What a Bernstein sum must do for each point, and nothing more. */
static float basis_work(int32_t i, int32_t n, float t) {
  uint64_t divisor = factorial(n - i) * factorial(i);
  /* Wrapped factorials can multiply to zero, and the test keeps that from becoming an integer
     division by zero. For n = 3 and i = 1 the divisor is 2! * 1! = 2 and the quotient 6 / 2 = 3. */
  uint64_t quotient = divisor ? factorial(n) / divisor : 0;
  double a = pow((double)(1.0f - t), (double)(n - i));
  double b = pow((double)t, (double)i);
  /* Everything stays in double until this one narrowing. With n = 3, i = 1 and t = 0.5 the result
     is 0.25 * (0.5 * 3) = 0.375. */
  return (float)(a * (b * (double)quotient));
}

static int read_coordinate(PyObject *item, float *value) {
  long long integer = PyLong_AsLongLong(item);
  /* -1 is also a valid coordinate, so only a pending exception tells failure from value. */
  if (integer == -1 && PyErr_Occurred())
    return -1;
  *value = (float)integer;
  return 0;
}

static PyObject *point_or_null(float x, float y);

static PyObject *point(float x, float y) { return point_or_null(x, y); }

static PyObject *point_or_null(float x, float y) {
  PyObject *result = PyList_New(2);
  if (!result)
    return NULL;
  /* SET_ITEM takes over the new float's reference and releases no previous item, which suits a
     list just created with empty slots. */
  PyList_SET_ITEM(result, 0, PyFloat_FromDouble(x));
  PyList_SET_ITEM(result, 1, PyFloat_FromDouble(y));
  return result;
}

/* The loop behind both the tuple and the fast curve functions. Null weights mean a plain sum,
   otherwise the sums are divided by the total weight. Without basis work, points [1, 2] and [3, 4]
   with weights 1.0 and 3.0 sum to 10 and 14, and the total of 4 gives [2.5, 3.5]. An empty list
   without weights gives [0.0, 0.0]. */
static PyObject *read_points(PyObject *points, PyObject *weights, float t,
                             int with_basis) {
  Py_ssize_t count = PyList_Size(points);
  float x = 0.0f, y = 0.0f, total = 0.0f;
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject *element = PyList_GetItem(points, i);
    /* PyErr_Format returns NULL whatever it formats, so setting the error and returning it is one
       statement. */
    if (!element || !PyList_Check(element) || PyList_GET_SIZE(element) < 2)
      return PyErr_Format(PyExc_TypeError, "bad point");
    PyObject *px = PyList_GET_ITEM(element, 0);
    PyObject *py = PyList_GET_ITEM(element, 1);
    if (PyNumber_Check(px) != 1 || PyNumber_Check(py) != 1)
      return PyErr_Format(PyExc_TypeError, "bad coordinate");
    float weight = 1.0f;
    if (weights) {
      /* A weights list shorter than the points makes this call return NULL, and its IndexError is
         then replaced by the TypeError below. Surplus weights are not looked at, and an int weight
         is refused. */
      PyObject *w = PyList_GetItem(weights, i);
      if (!w || !PyFloat_Check(w))
        return PyErr_Format(PyExc_TypeError, "bad weight");
      weight = (float)PyFloat_AS_DOUBLE(w);
    }
    /* The degree is one less than the number of points, so four points run the factorials and
       powers of a cubic. */
    if (with_basis)
      weight *= basis_work((int32_t)i, (int32_t)(count - 1), t);
    float vx, vy;
    if (read_coordinate(px, &vx) < 0 || read_coordinate(py, &vy) < 0)
      return NULL;
    x += vx * weight;
    y += vy * weight;
    total += weight;
  }
  return weights ? point(x / total, y / total) : point(x, y);
}

static PyObject *read_curve(PyObject *self, PyObject *args) {
  float t;
  PyObject *points;
  if (!PyArg_ParseTuple(args, "fO", &t, &points) || !PyList_Check(points))
    return NULL;
  /* Here t costs only its parsing: with the last argument 0, read_points does not use it. */
  return read_points(points, NULL, t, 0);
}

static PyObject *basis_curve(PyObject *self, PyObject *args) {
  float t;
  PyObject *points;
  if (!PyArg_ParseTuple(args, "fO", &t, &points) || !PyList_Check(points))
    return NULL;
  return read_points(points, NULL, t, 1);
}

static PyObject *basis_rational(PyObject *self, PyObject *args) {
  float t;
  PyObject *points, *weights;
  if (!PyArg_ParseTuple(args, "fOO", &t, &points, &weights) ||
      !PyList_Check(points) || !PyList_Check(weights))
    return NULL;
  return read_points(points, weights, t, 1);
}

static PyObject *parse_int(PyObject *self, PyObject *args) {
  int x;
  if (!PyArg_ParseTuple(args, "i", &x))
    return NULL;
  return PyLong_FromUnsignedLongLong((unsigned long long)x);
}

static PyObject *parse_two_ints(PyObject *self, PyObject *args) {
  int n, k;
  if (!PyArg_ParseTuple(args, "ii", &n, &k))
    return NULL;
  return PyLong_FromUnsignedLongLong((unsigned long long)(n + k));
}

static PyObject *basis_value(PyObject *self, PyObject *args) {
  int i, n;
  float t;
  if (!PyArg_ParseTuple(args, "iif", &i, &n, &t))
    return NULL;
  /* One term of the sum, computed by the same helper that read_points calls for each point. */
  return PyFloat_FromDouble(basis_work(i, n, t));
}

/* The fast convention's reads: an exact float or an exact int that fits a C
 * int, straight from the vector. */
static int fast_float(PyObject *arg, float *value) {
  /* Refuses ints and float subclasses. No exception is set on refusal, so the caller has to raise
     one, as bad_arguments does. */
  if (!PyFloat_CheckExact(arg))
    return -1;
  *value = (float)PyFloat_AS_DOUBLE(arg);
  return 0;
}

static int fast_int(PyObject *arg, int *value) {
  int overflow;
  long integer;
  if (!PyLong_CheckExact(arg))
    return -1;
  integer = PyLong_AsLongAndOverflow(arg, &overflow);
  /* Both tests are needed because the width of long varies. 2147483648 fits a 64-bit long and is
     caught by INT_MAX, while a 32-bit long reports it through overflow. */
  if (overflow || integer < INT_MIN || integer > INT_MAX)
    return -1;
  *value = (int)integer;
  return 0;
}

/* Returns NULL so that a caller can raise and leave in one statement. It also replaces any
   exception that a failed read left pending. */
static PyObject *bad_arguments(void) {
  PyErr_SetString(PyExc_TypeError, "bad arguments");
  return NULL;
}

static PyObject *fast_curve(PyObject *const *args, Py_ssize_t nargs,
                            Py_ssize_t expected, int with_basis) {
  float t;
  /* The count is tested first because the later operands index the vector. args[2] is touched only
     when three arguments are expected and present. */
  if (nargs != expected || fast_float(args[0], &t) < 0 ||
      !PyList_Check(args[1]) || (expected == 3 && !PyList_Check(args[2])))
    return bad_arguments();
  return read_points(args[1], expected == 3 ? args[2] : NULL, t, with_basis);
}

static PyObject *fast_read_curve(PyObject *self, PyObject *const *args,
                                 Py_ssize_t nargs) {
  return fast_curve(args, nargs, 2, 0);
}

static PyObject *fast_basis_curve(PyObject *self, PyObject *const *args,
                                  Py_ssize_t nargs) {
  return fast_curve(args, nargs, 2, 1);
}

static PyObject *fast_read_rational(PyObject *self, PyObject *const *args,
                                    Py_ssize_t nargs) {
  return fast_curve(args, nargs, 3, 0);
}

static PyObject *fast_basis_rational(PyObject *self, PyObject *const *args,
                                     Py_ssize_t nargs) {
  return fast_curve(args, nargs, 3, 1);
}

static PyObject *fast_parse_int(PyObject *self, PyObject *const *args,
                                Py_ssize_t nargs) {
  int x;
  if (nargs != 1 || fast_int(args[0], &x) < 0)
    return bad_arguments();
  return PyLong_FromUnsignedLongLong((unsigned long long)x);
}

static PyObject *fast_parse_two_ints(PyObject *self, PyObject *const *args,
                                     Py_ssize_t nargs) {
  int n, k;
  if (nargs != 2 || fast_int(args[0], &n) < 0 || fast_int(args[1], &k) < 0)
    return bad_arguments();
  return PyLong_FromUnsignedLongLong((unsigned long long)(n + k));
}

static PyObject *fast_parse_basis(PyObject *self, PyObject *const *args,
                                  Py_ssize_t nargs) {
  int i, n;
  float t;
  if (nargs != 3 || fast_int(args[0], &i) < 0 || fast_int(args[1], &n) < 0 ||
      fast_float(args[2], &t) < 0)
    return bad_arguments();
  /* Adding the arguments makes the result depend on all three without any basis work: 1, 3 and 0.5
     give 4.5. */
  return PyFloat_FromDouble((double)(t + (float)(i + n)));
}

/* A sampled curve: its coordinates, read once, and C(n, i). */
typedef struct {
  /* Room for 20 points, that is degree 19 at most. read_sampled enforces the limit, and the power
     arrays in sampled_point rely on it too. */
  float xs[20], ys[20];
  double binomial[20];
  /* The degree, one less than the number of points, so loops over the points run up to and
     including n. */
  Py_ssize_t n;
} Sampled;

/* Returns -1 for every refusal, with an exception pending only if a coordinate conversion raised
   it. Both callers answer with bad_arguments, so the caller of the module sees one kind of error. */
static int read_sampled(PyObject *points, Sampled *curve) {
  Py_ssize_t count;
  if (!PyList_Check(points))
    return -1;
  count = PyList_GET_SIZE(points);
  /* The upper bound keeps the writes below inside the arrays. The lower one guarantees a degree of
     at least 0, so entry 0 is always a real point. */
  if (count < 1 || count > 20)
    return -1;
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject *element = PyList_GET_ITEM(points, i);
    if (!PyList_Check(element) || PyList_GET_SIZE(element) < 2 ||
        read_coordinate(PyList_GET_ITEM(element, 0), &curve->xs[i]) < 0 ||
        read_coordinate(PyList_GET_ITEM(element, 1), &curve->ys[i]) < 0)
      return -1;
  }
  curve->n = count - 1;
  curve->binomial[0] = 1.0;
  /* Each coefficient comes from the one before it. For n = 3 this gives 1, 1 * 3 / 1 = 3, 3 * 2 /
     2 = 3 and 3 * 1 / 3 = 1. Multiplying before dividing keeps every step a whole number that a
     double holds exactly. */
  for (Py_ssize_t i = 1; i <= curve->n; ++i)
    curve->binomial[i] =
        curve->binomial[i - 1] * (double)(curve->n - i + 1) / (double)i;
  return 0;
}

/* The powers by multiplication and the Bernstein sum in single precision. */
static void sampled_point(const Sampled *curve, float t, float *x_out,
                          float *y_out) {
  double t_power[20], s_power[20];
  const Py_ssize_t n = curve->n;
  float s = 1.0f - t, x = 0.0f, y = 0.0f;
  /* Power zero is 1 even for a zero base, so t = 0 gives the first point weight 1 and the others
     0, without a special case. */
  t_power[0] = s_power[0] = 1.0;
  for (Py_ssize_t i = 1; i <= n; ++i) {
    t_power[i] = t_power[i - 1] * t;
    s_power[i] = s_power[i - 1] * s;
  }
  for (Py_ssize_t i = 0; i <= n; ++i) {
    /* The product is formed in double and rounded to float once per term. For n = 2 and t = 0.5
       the weights are 0.25, 0.5 and 0.25, so x values 0, 1 and 2 sum to 1. */
    float weight = (float)(s_power[n - i] * (t_power[i] * curve->binomial[i]));
    x += curve->xs[i] * weight;
    y += curve->ys[i] * weight;
  }
  /* Stored once: the outputs may alias the curve, as far as the compiler
   * knows, so accumulating through them would reload every term. */
  *x_out = x;
  *y_out = y;
}

/* A curve sampled at many parameters: the coordinates read once, then for
 * each parameter of a list the powers by multiplication and the Bernstein
 * sum in single precision, and the same [x, y] lists built. */
static PyObject *sample_curve(PyObject *self, PyObject *const *args,
                              Py_ssize_t nargs) {
  Sampled curve;
  Py_ssize_t parameters;
  PyObject *result;
  if (nargs != 2 || !PyList_Check(args[0]) || read_sampled(args[1], &curve) < 0)
    return bad_arguments();
  parameters = PyList_GET_SIZE(args[0]);
  /* The list has its final length from the start, with empty slots that the loop fills in order.
     No parameters give an empty list. */
  result = PyList_New(parameters);
  if (!result)
    return NULL;
  for (Py_ssize_t k = 0; k < parameters; ++k) {
    float t, x, y;
    PyObject *point;
    if (fast_float(PyList_GET_ITEM(args[0], k), &t) < 0) {
      /* Releasing a partly filled list is allowed: its deallocation skips the slots that are still
         NULL and frees the points already stored. */
      Py_DECREF(result);
      return bad_arguments();
    }
    sampled_point(&curve, t, &x, &y);
    point = point_or_null(x, y);
    if (!point) {
      Py_DECREF(result);
      return NULL;
    }
    /* The list takes over the reference to the point, so there is nothing to release here. */
    PyList_SET_ITEM(result, k, point);
  }
  return result;
}

/* The same curve sampled at a buffer of doubles straight into a writable
 * buffer of floats: the coordinates read as sample_curve reads them, both
 * exports held for the call, the same arithmetic per parameter (one
 * parameter after another, no rounding test), x and y stored in turn; no
 * Python object per point. */
static PyObject *sample_into(PyObject *self, PyObject *const *args,
                             Py_ssize_t nargs) {
  Sampled curve;
  Py_ssize_t parameters;
  Py_buffer ts, out;
  /* The points are read before either buffer is acquired, so this failure has no export to
     release. */
  if (nargs != 3 || read_sampled(args[1], &curve) < 0)
    return bad_arguments();
  if (PyObject_GetBuffer(args[2], &out, PyBUF_WRITABLE | PyBUF_FORMAT) < 0)
    return NULL;
  /* The output is already held at this point, so a failure here must release it before returning. */
  if (PyObject_GetBuffer(args[0], &ts, PyBUF_FORMAT) < 0) {
    PyBuffer_Release(&out);
    return NULL;
  }
  parameters = ts.len / (Py_ssize_t)sizeof(double);
  /* Only native doubles in and native floats out are accepted, with an exact output size. Three
     parameters take 24 bytes of doubles and need 2 * 3 * 4 = 24 bytes of floats. */
  if (strcmp(ts.format, "d") != 0 || strcmp(out.format, "f") != 0 ||
      out.len != 2 * parameters * (Py_ssize_t)sizeof(float)) {
    PyBuffer_Release(&ts);
    PyBuffer_Release(&out);
    return bad_arguments();
  }
  for (Py_ssize_t k = 0; k < parameters; ++k) {
    /* Each parameter owns two neighbouring floats: k = 2 writes elements 4 and 5. */
    float *point = (float *)out.buf + 2 * k;
    sampled_point(&curve, (float)((const double *)ts.buf)[k], &point[0],
                  &point[1]);
  }
  PyBuffer_Release(&ts);
  PyBuffer_Release(&out);
  /* The vector only lends its arguments, so returning the output object needs a reference of its
     own. */
  Py_INCREF(args[2]);
  return args[2];
}

/* Its fields have the same types and order as those of ColourObject, so an instance asks the
   allocator for the same amount of memory. */
typedef struct {
  PyObject_HEAD int red, green, blue;
  char colour[8];
} Parsed;

static int parse_rgb(PyObject *self, PyObject *args, PyObject *kwargs) {
  static char *keywords[] = {"red", "green", "blue", NULL};
  Parsed *parsed = (Parsed *)self;
  /* Every argument is optional and the parser leaves missing ones untouched, so the zeros are the
     defaults. The record is written only after a successful parse. */
  int red = 0, green = 0, blue = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|iii", keywords, &red,
                                   &green, &blue))
    return -1;
  parsed->red = red, parsed->green = green, parsed->blue = blue;
  return 0;
}

static int parse_cmyk(PyObject *self, PyObject *args, PyObject *kwargs) {
  static char *keywords[] = {"c", "m", "y", "k", NULL};
  Parsed *parsed = (Parsed *)self;
  int c = 0, m = 0, y = 0, k = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|iiii", keywords, &c, &m, &y,
                                   &k))
    return -1;
  /* Adding k to y lets four inputs fill three fields with no colour conversion. fast_record
     combines them in the same way. */
  parsed->red = c, parsed->green = m, parsed->blue = y + k;
  return 0;
}

static int parse_hex(PyObject *self, PyObject *args, PyObject *kwargs) {
  static char *keywords[] = {"colour", NULL};
  PyObject *value = NULL;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O", keywords, &value))
    return -1;
  /* Called only as a type test: anything but bytes raises TypeError here, and the returned text is
     not kept. */
  if (value && !PyBytes_AsString(value))
    return -1;
  return 0;
}

static void parsed_dealloc(PyObject *self) { Py_TYPE(self)->tp_free(self); }

/* A record type created through vectorcall: up to `count` positional exact
 * ints (or one exact bytes object) stored into a new record. */
static PyObject *fast_record(PyObject *type, PyObject *const *args,
                             size_t nargsf, PyObject *kwnames, Py_ssize_t count) {
  /* The count may carry a flag bit for the vectorcall offset, which this macro removes. */
  Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  int value[4] = {0, 0, 0, 0};
  Parsed *parsed;
  if ((kwnames && PyTuple_GET_SIZE(kwnames)) || nargs > count)
    return bad_arguments();
  for (Py_ssize_t index = 0; index < nargs; ++index) {
    /* A count of 1 marks the type that takes bytes. The other types take ints, at most four, which
       is the size of value. */
    if (count == 1) {
      if (!PyBytes_CheckExact(args[index]) || PyBytes_GET_SIZE(args[index]) != 7)
        return bad_arguments();
      /* Eight bytes are the seven checked characters and the zero byte that ends every bytes
         object. They fit within the four ints. */
      memcpy(value, PyBytes_AS_STRING(args[index]), 8);
    } else if (fast_int(args[index], &value[index]) < 0) {
      return bad_arguments();
    }
  }
  /* Allocation comes after all checks, so a refused argument leaves no object to free. tp_new and
     tp_init are not run on this path. */
  parsed = (Parsed *)((PyTypeObject *)type)->tp_alloc((PyTypeObject *)type, 0);
  if (!parsed)
    return NULL;
  parsed->red = value[0], parsed->green = value[1];
  /* With three ints value[3] is still 0 and blue is simply the third. The four ints 1, 2, 3, 4
     give 3 + 4 = 7. */
  parsed->blue = value[2] + value[3];
  return (PyObject *)parsed;
}

static PyObject *fast_rgb(PyObject *type, PyObject *const *args, size_t nargsf,
                          PyObject *kwnames) {
  return fast_record(type, args, nargsf, kwnames, 3);
}

static PyObject *fast_cmyk(PyObject *type, PyObject *const *args,
                           size_t nargsf, PyObject *kwnames) {
  return fast_record(type, args, nargsf, kwnames, 4);
}

static PyObject *fast_hex(PyObject *type, PyObject *const *args, size_t nargsf,
                          PyObject *kwnames) {
  return fast_record(type, args, nargsf, kwnames, 1);
}

/* Only the header is set statically. ready fills in the slots of each of these types before the
   module exposes it. */
static PyTypeObject ParseRGB = {PyVarObject_HEAD_INIT(NULL, 0)};
static PyTypeObject ParseCMYK = {PyVarObject_HEAD_INIT(NULL, 0)};
static PyTypeObject ParseHex = {PyVarObject_HEAD_INIT(NULL, 0)};
static PyTypeObject FastRGB = {PyVarObject_HEAD_INIT(NULL, 0)};
static PyTypeObject FastCMYK = {PyVarObject_HEAD_INIT(NULL, 0)};
static PyTypeObject FastHex = {PyVarObject_HEAD_INIT(NULL, 0)};

static int ready(PyObject *module, PyTypeObject *type, const char *name,
                 initproc init, vectorcallfunc call) {
  type->tp_name = name;
  type->tp_basicsize = sizeof(Parsed);
  type->tp_flags = Py_TPFLAGS_DEFAULT;
  type->tp_dealloc = parsed_dealloc;
  type->tp_new = PyType_GenericNew;
  type->tp_init = init;
#if PY_VERSION_HEX >= 0x03090000
  /* Types passed a null call, and all types on older interpreters, are created through tp_new and
     tp_init instead. */
  type->tp_vectorcall = call;
#endif
  if (PyType_Ready(type) < 0)
    return -1;
  /* PyModule_AddObject takes over one reference when it succeeds, and the static type must keep
     its own. */
  Py_INCREF(type);
  /* The attribute name is what follows the dot, "ParseRGB" for "quorvane_floor.ParseRGB", so each
     name passed in must contain one. */
  return PyModule_AddObject(module, strchr(name, '.') + 1, (PyObject *)type);
}

/* The fast functions have another signature than PyCFunction, hence the casts. The METH_FASTCALL
   flag is what makes the interpreter call them with a vector, so flag and signature must change
   together. */
static PyMethodDef methods[] = {
    {"read_curve", read_curve, METH_VARARGS, NULL},
    {"basis_curve", basis_curve, METH_VARARGS, NULL},
    {"basis_rational", basis_rational, METH_VARARGS, NULL},
    {"parse_int", parse_int, METH_VARARGS, NULL},
    {"parse_two_ints", parse_two_ints, METH_VARARGS, NULL},
    {"basis_value", basis_value, METH_VARARGS, NULL},
    {"fast_read_curve", (PyCFunction)(void (*)(void))fast_read_curve,
     METH_FASTCALL, NULL},
    {"fast_basis_curve", (PyCFunction)(void (*)(void))fast_basis_curve,
     METH_FASTCALL, NULL},
    {"fast_read_rational", (PyCFunction)(void (*)(void))fast_read_rational,
     METH_FASTCALL, NULL},
    {"fast_basis_rational", (PyCFunction)(void (*)(void))fast_basis_rational,
     METH_FASTCALL, NULL},
    {"fast_parse_int", (PyCFunction)(void (*)(void))fast_parse_int,
     METH_FASTCALL, NULL},
    {"fast_parse_two_ints", (PyCFunction)(void (*)(void))fast_parse_two_ints,
     METH_FASTCALL, NULL},
    {"fast_parse_basis", (PyCFunction)(void (*)(void))fast_parse_basis,
     METH_FASTCALL, NULL},
    {"sample_curve", (PyCFunction)(void (*)(void))sample_curve, METH_FASTCALL,
     NULL},
    {"sample_into", (PyCFunction)(void (*)(void))sample_into, METH_FASTCALL,
     NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {PyModuleDef_HEAD_INIT, "quorvane_floor",
                                        NULL, -1, methods};

PyMODINIT_FUNC PyInit_quorvane_floor(void) {
  PyObject *module = PyModule_Create(&definition);
  if (!module)
    return NULL;
  /* The chain stops at the first type that fails, leaving its exception set. The Fast types also
     get a tuple initialiser, which serves them where the vectorcall slot is not available. */
  if (ready(module, &ParseRGB, "quorvane_floor.ParseRGB", parse_rgb, NULL) < 0 ||
      ready(module, &ParseCMYK, "quorvane_floor.ParseCMYK", parse_cmyk, NULL) <
          0 ||
      ready(module, &ParseHex, "quorvane_floor.ParseHex", parse_hex, NULL) < 0 ||
      ready(module, &FastRGB, "quorvane_floor.FastRGB", parse_rgb, fast_rgb) <
          0 ||
      ready(module, &FastCMYK, "quorvane_floor.FastCMYK", parse_cmyk,
            fast_cmyk) < 0 ||
      ready(module, &FastHex, "quorvane_floor.FastHex", parse_hex, fast_hex) <
          0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
