import os
import platform
import subprocess
import sys
import textwrap

import pytest
from hypothesis import HealthCheck, settings

from values import Index  # noqa: F401 - the tests import it from here

# qemu-user runs the arm64 and s390x jobs some twenty times slower: there
# the costliest tables take a smaller share of their cases.
EMULATED = platform.machine().lower() not in ("x86_64", "amd64", "i386",
                                              "i686")

# CI runs many more examples, derandomized so that a failure reproduces.
settings.register_profile(
    "ci",
    max_examples=2000,
    derandomize=True,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow],
)
settings.register_profile("dev", max_examples=200, deadline=None)
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "dev"))


@pytest.fixture
def run_isolated():
    """Run a script in a child interpreter, so that a crash fails the test
    instead of ending the run; returns the completed process."""

    def run(source, timeout=120):
        return subprocess.run(
            [sys.executable, "-X", "dev", "-c", textwrap.dedent(source)],
            capture_output=True,
            text=True,
            timeout=timeout,
        )

    return run
