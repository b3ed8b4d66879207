#!/usr/bin/env python3
"""The sheet tests: proves the prolog with Ghostscript on jobs of the real
program. Lists the groups that the check_*.py files beside it register, or
runs one of them:

    prolog_test.py --list
    prolog_test.py --vantrel BUILD/vantrel --source-dir SRC GROUP

The harness is harness.py; the CUPS test reads its printed sheets with the
names imported here.
"""

import sys

sys.dont_write_bytecode = True  # the build leaves nothing in the source tree
from harness import Failure, Group, main, print_job  # noqa: E402,F401

if __name__ == "__main__":
    sys.exit(main())
