#!/usr/bin/env python3
"""clang-format --dry-run -Werror over every C++ file of the project: the
files git tracks, or outside a git checkout every .cpp and .h below SOURCE
except build trees and installed packages.

    format.py SOURCE [--clang-format PROGRAM]
"""
import argparse
import os
import shutil
import subprocess
import sys

SKIP_DIRS = {".git", "node_modules"}


def cpp_files(source):
    git = shutil.which("git")
    if git:
        inside = subprocess.run([git, "-C", source, "rev-parse", "--show-toplevel"],
                                capture_output=True, text=True)
        if inside.returncode == 0 and os.path.realpath(inside.stdout.strip()) == source:
            listed = subprocess.run([git, "-C", source, "ls-files", "-z", "*.cpp", "*.h"],
                                    capture_output=True, text=True, check=True).stdout
            # A tracked file deleted in the work tree is not there to check.
            return sorted(p for p in listed.split("\0")
                          if p and os.path.isfile(os.path.join(source, p)))
    found = []
    for root, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        for name in files:
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(root, name), source))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("--clang-format", default=shutil.which("clang-format") or "clang-format")
    args = parser.parse_args()
    source = os.path.realpath(args.source)
    files = cpp_files(source)
    if not files:
        print(f"format: no C++ files under {source}", file=sys.stderr)
        return 2
    proc = subprocess.run([args.clang_format, "--dry-run", "-Werror", *files], cwd=source,
                          capture_output=True, text=True)
    bad = sorted({line.split(":", 1)[0] for line in proc.stderr.splitlines()
                  if "-Wclang-format-violations" in line})
    sys.stdout.write(proc.stderr)
    for path in bad:
        print(f"format: {path} differs from .clang-format (clang-format -i {path})")
    print(f"format: {len(files)} files, {len(bad)} to reformat")
    return 0 if proc.returncode == 0 and not bad else 1


if __name__ == "__main__":
    sys.exit(main())
