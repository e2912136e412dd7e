#!/usr/bin/env python3
"""clang-tidy (the checks in .clang-tidy) over the project's own sources in a
build tree's compile_commands.json, in parallel. Every finding is printed once
as file:line:col: check: message; any finding fails.

    tidy.py SOURCE BUILD [--clang-tidy PROGRAM] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

FINDING = re.compile(r"^(?P<file>/[^:\n]+):(?P<line>\d+):(?P<col>\d+): (?:warning|error): "
                     r"(?P<msg>.*?) \[(?P<check>[\w.,-]+)\]$", re.M)


def project_sources(source, build):
    """The translation units of the project itself, not generated ones."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    build = os.path.realpath(build)
    files = set()
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(source + os.sep) and not path.startswith(build + os.sep):
            files.add(path)
    return sorted(files)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("build")
    parser.add_argument("--clang-tidy", default=shutil.which("clang-tidy") or "clang-tidy")
    parser.add_argument("--jobs", type=int,
                        default=int(os.environ.get("JOBS") or min(6, len(os.sched_getaffinity(0)))))
    args = parser.parse_args()
    source = os.path.realpath(args.source)

    files = project_sources(source, args.build)
    if not files:
        print(f"tidy: no project sources in {args.build}/compile_commands.json", file=sys.stderr)
        return 2

    def run(path):
        # The tree is GCC's: its warning flags unknown to clang are not findings.
        proc = subprocess.run([args.clang_tidy, "--quiet", "-p", args.build,
                               "--extra-arg=-Wno-unknown-warning-option", path],
                              capture_output=True, text=True)
        return path, proc

    findings = {}
    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for path, proc in pool.map(run, files):
            found = list(FINDING.finditer(proc.stdout))
            for m in found:
                where = (os.path.relpath(m["file"], source), int(m["line"]), int(m["col"]))
                findings[where + (m["check"],)] = m["msg"]
            # A crash or a compile error without a parsable finding must not pass quietly.
            if proc.returncode != 0 and not found:
                failed.append((path, proc.stdout + proc.stderr))

    for (file, line, col, check), msg in sorted(findings.items()):
        print(f"{file}:{line}:{col}: {check}: {msg}")
    for path, out in failed:
        print(f"tidy: clang-tidy failed on {os.path.relpath(path, source)}:\n{out}")
    by_check = {}
    for key in findings:
        by_check[key[3]] = by_check.get(key[3], 0) + 1
    summary = ", ".join(f"{n} {c}" for c, n in sorted(by_check.items(), key=lambda kv: -kv[1]))
    print(f"tidy: {len(files)} files, {len(findings)} findings" + (f" ({summary})" if summary else ""))
    return 1 if findings or failed else 0


if __name__ == "__main__":
    sys.exit(main())
