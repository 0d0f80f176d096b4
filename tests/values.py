"""Values of the types that take the interpreter's slower paths, shared by
the tests and the fuzz target (which runs without pytest)."""


class Float(float):
    """A float subclass: a parameter that takes the parser's path."""


class Int(int):
    """An int subclass: an argument that takes the parser's or the slots'
    path."""


class Text(bytes):
    """A bytes subclass."""


class Index:
    """A number that converts through __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return "Index(%r)" % (self.value,)


class Real:
    """A number that converts through __float__ only."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value

    def __repr__(self):
        return "Real(%r)" % (self.value,)
