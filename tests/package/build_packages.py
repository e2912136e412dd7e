#!/usr/bin/env python3
"""Makes the .deb and the .tar.gz exactly as the README's `make package`
does, in a package tree of the test build's own.

    build_packages.py SOURCE_DIR PACKAGE_BUILD_DIR
"""

import os
import subprocess
import sys


def main():
    source, build = sys.argv[1], os.path.abspath(sys.argv[2])
    jobs = os.environ.get("JOBS") or str(len(os.sched_getaffinity(0)))
    # ctest may itself run under make: its job server is not ours.
    env = {k: v for k, v in os.environ.items()
           if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES")}
    done = subprocess.run(["make", "-C", source, "--no-print-directory", "package",
                           f"PACKAGE_BUILD={build}", f"JOBS={jobs}"], env=env)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
