#!/usr/bin/env python3
"""Builds the libFuzzer targets in a clang tree of their own and runs them.

    run_fuzz.py build --source SRC --build DIR
    run_fuzz.py run   --source SRC --build DIR [--seconds N] TARGET...
    run_fuzz.py all   --source SRC --build DIR [--seconds N]

Each run starts from a copy of the committed corpus, so the tree stays as it
is. Afterwards every input of the grown corpus is run once more with its
records switched on, and Python reads the writers' output back: the JSON
literals with the json module, the CSV rows with the csv module.
"""

import argparse
import codecs
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TARGETS = ["json_string_fuzz", "csv_row_fuzz", "wrap_text_fuzz", "pointer_map_fuzz"]
FLAGS = "-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined " \
        "-fno-sanitize-recover=undefined"


def configure_and_build(source, build):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run([
            "cmake", "-S", source, "-B", build, "-G", "Ninja",
            "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++",
            "-DCMAKE_BUILD_TYPE=", f"-DCMAKE_C_FLAGS={FLAGS}", f"-DCMAKE_CXX_FLAGS={FLAGS}",
            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined",
            "-DHWIRODAM_FUZZ=ON", "-DHWIRODAM_SANITIZE=OFF", "-DHWIRODAM_BUILD_TESTS=ON",
        ], check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("JOBS") or str(len(os.sched_getaffinity(0)))
    subprocess.run(["cmake", "--build", build, "--target", "fuzzers", "-j", jobs], check=True)


# ---- Python's readings of the recorded output -------------------------------

def per_byte_replace(error):
    """One U+FFFD for each byte that is not part of a well-formed sequence."""
    return "\ufffd" * (error.end - error.start), error.end


codecs.register_error("hwirodam-per-byte", per_byte_replace)


def check_json_records(path):
    problems = []
    count = 0
    with open(path, "rb") as f:
        for line in f:
            count += 1
            text_hex, _, literal = line.rstrip(b"\n").partition(b"\t")
            data = bytes.fromhex(text_hex.decode("ascii"))
            try:
                literal.decode("ascii")
                value = json.loads(literal)
            except ValueError as e:
                problems.append(f"{data!r}: {literal!r} is not ASCII JSON: {e}")
                continue
            want = data.decode("utf-8", errors="hwirodam-per-byte")
            if value != want:
                problems.append(f"{data!r}: reads back as {value!r}, not {want!r}")
    return count, problems


def check_csv_records(path):
    problems = []
    count = 0
    with open(path, "rb") as f:
        for line in f:
            count += 1
            fields_hex, _, row_hex = line.rstrip(b"\n").partition(b"\t")
            fields = [bytes.fromhex(h).decode("latin-1")
                      for h in fields_hex.decode("ascii").split(" ")[:-1]]
            row = bytes.fromhex(row_hex.decode("ascii")).decode("latin-1")
            read = list(csv.reader(io.StringIO(row, newline="")))
            # One empty field is written as an empty line, which any reader
            # takes for a row of no fields; the log's rows have twelve.
            want = [[]] if fields == [""] else [fields]
            if read != want:
                problems.append(f"{fields!r} written as {row!r}, read back as {read!r}")
    return count, problems


RECORD_CHECKS = {"json_string_fuzz": check_json_records, "csv_row_fuzz": check_csv_records}


def run_target(source, build, target, seconds, keep):
    binary = os.path.join(build, "bin", target)
    seeds = os.path.join(source, "tests", "fuzz", "corpus", target.removesuffix("_fuzz"))
    corpus = os.path.join(keep, target + "-corpus")
    shutil.rmtree(corpus, ignore_errors=True)
    shutil.copytree(seeds, corpus)
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    env.setdefault("SDL_VIDEODRIVER", "dummy")
    env.pop("HWIRODAM_FUZZ_RECORDS", None)

    done = subprocess.run(
        [binary, f"-max_total_time={seconds}", "-timeout=20", "-rss_limit_mb=4096",
         "-print_final_stats=1", f"-artifact_prefix={os.path.join(keep, target)}-", corpus],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        errors="replace")
    stats = dict(re.findall(r"stat::(\w+):\s*(\d+)", done.stdout))
    if done.returncode != 0:
        sys.stdout.write(done.stdout[-20000:])
        print(f"{target}: FAILED (status {done.returncode}); the input is kept in {keep}")
        return False

    inputs = len(os.listdir(corpus))
    summary = f"{target}: {stats.get('number_of_executed_units', '?')} runs, " \
              f"corpus {len(os.listdir(seeds))} -> {inputs} inputs"
    check = RECORD_CHECKS.get(target)
    if check:
        records = os.path.join(keep, target + ".records")
        if os.path.exists(records):
            os.remove(records)
        env["HWIRODAM_FUZZ_RECORDS"] = records
        replay = subprocess.run([binary, "-runs=0", corpus], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace")
        if replay.returncode != 0:
            sys.stdout.write(replay.stdout[-20000:])
            print(f"{target}: replay of the corpus FAILED")
            return False
        count, problems = check(records) if os.path.exists(records) else (0, [])
        for p in problems[:20]:
            print(f"{target}: python: {p}")
        if count < inputs or problems:
            print(f"{target}: FAILED: {len(problems)} of {count} records wrong "
                  f"({inputs} inputs)")
            return False
        summary += f", {count} outputs read back by Python"
    print(summary)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["build", "run", "all"])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--keep", help="directory for corpora, records and crash inputs")
    parser.add_argument("targets", nargs="*")
    args = parser.parse_intermixed_args()
    source = os.path.abspath(args.source)
    build = os.path.abspath(args.build)

    if args.mode in ("build", "all"):
        configure_and_build(source, build)
    if args.mode == "build":
        return 0

    targets = args.targets or TARGETS
    keep = args.keep or tempfile.mkdtemp(prefix="hwirodam-fuzz-")
    os.makedirs(keep, exist_ok=True)
    ok = all([run_target(source, build, t, args.seconds, keep) for t in targets])
    if ok and not args.keep:
        shutil.rmtree(keep, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
