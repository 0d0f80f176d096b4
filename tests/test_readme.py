"""The README's examples: every python block of README.md is in doctest
form, and gives the results it shows, run in order in one namespace."""

import doctest
import os
import re

import pytest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      "README.md")
BLOCK = re.compile(r"^```python\n(.*?)^```$", re.S | re.M)


def python_blocks():
    """(line, source) of every python block, in order."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    return [(text.count("\n", 0, found.start()) + 2, found.group(1))
            for found in BLOCK.finditer(text)]


def test_the_readme_examples_give_their_results():
    if not os.path.exists(README):
        pytest.skip("README.md is not beside the tests")
    blocks = python_blocks()
    assert blocks
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    report = []
    namespace = {}
    for line, source in blocks:
        assert ">>> " in source, "README.md line %d: an example that is " \
            "not in doctest form" % line
        if "import numpy" in source:
            try:
                import numpy  # noqa: F401 - only whether it is there
            except ImportError:
                continue
        test = parser.get_doctest(source, namespace, "README.md", README,
                                  line - 1)
        runner.run(test, out=report.append, clear_globs=False)
        # Each block sees what the blocks before it defined.
        namespace = test.globs
    assert runner.failures == 0, "".join(report)
