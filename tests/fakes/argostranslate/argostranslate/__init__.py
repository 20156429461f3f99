"""Stand-in for the Argos Translate package, used by Mirelund's tests and benchmarks.

It offers the functions Mirelund's worker calls, with deterministic translations and no
network. Its state (package index, installed pairs, a log of calls) lives in the folder named
by ARGOS_STANDIN_HOME. Behaviour switches, each holding a substring of the source text:
ARGOS_STANDIN_FAIL (raise an error), ARGOS_STANDIN_CRASH (end the process with code 3),
ARGOS_STANDIN_HANG (never answer), ARGOS_STANDIN_MULTILINE (answer on several lines).
ARGOS_STANDIN_INDEX lists the pairs the package index offers ("en-ja,en-de");
ARGOS_STANDIN_BROKEN makes the import itself fail.
"""

import os

__version__ = "1.0"

if os.environ.get("ARGOS_STANDIN_BROKEN"):
    raise ImportError("stand-in package is broken on purpose")

from . import _state  # noqa: E402

_state.log(f"import {os.getpid()}")
