"""What the build must give both shared libraries."""

import shutil
import subprocess
import sys

import pytest

import Arcwright
import Tintwell


@pytest.mark.skipif(
    not sys.platform.startswith("linux") or shutil.which("nm") is None,
    reason="reads ELF dynamic symbols with nm",
)
@pytest.mark.parametrize("module", [Arcwright, Tintwell], ids=lambda m: m.__name__)
def test_only_the_entry_is_exported(module):
    listing = subprocess.run(
        ["nm", "-D", "--defined-only", module.__file__],
        capture_output=True, text=True, check=True,
    ).stdout
    names = [line.split()[-1] for line in listing.splitlines() if line.strip()]
    entry = "PyInit_" + module.__file__.rsplit("/", 1)[-1].split(".")[0]
    assert names == [entry]


def test_import_warns_of_nothing():
    # An extension built against one API version and declaring another
    # warns at import; with warnings as errors that import fails.
    result = subprocess.run(
        [sys.executable, "-W", "error", "-c", "import Arcwright, Tintwell"],
        capture_output=True, text=True,
    )
    assert result.returncode == 0, result.stderr
