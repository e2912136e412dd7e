#!/usr/bin/env python3
"""Runs the random-input soak of the game and checks the session log it
left behind against what the soak saw, with Python's csv module.

    run_soak.py SOAK_BINARY [--frames N] [--seed S] [--size WxH] [--draw-every K]
                [--marathons SHARE] [--first-completes 0|1] [--keep DIR]
"""

import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

GAME_KEY = "velnor_33_spaced_retrieval"
LOG_NAME = GAME_KEY + "_sessions.csv"
COLUMNS = ["game", "status", "started_at", "ended_at", "duration_seconds", "language",
           "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts",
           "score"]
TIMESTAMP = re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\Z")
RUN_TRIALS = 240


def check_log(out_dir):
    """Returns (rows, problems) for the soak's output directory."""
    problems = []
    with open(os.path.join(out_dir, "expected.csv"), newline="", encoding="ascii") as f:
        expected = list(csv.DictReader(f))

    log_path = os.path.join(out_dir, "session_logs", LOG_NAME)
    if not os.path.exists(log_path):
        rows = []
        if expected:
            problems.append(f"{len(expected)} sessions but no log file")
        return rows, problems

    with open(log_path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        problems.append("log begins with a byte-order mark")
    lines = raw.split(b"\r\n")
    if lines[-1] != b"":
        problems.append("log does not end with CR LF")
    if any(b"\n" in line or b"\r" in line for line in lines):
        problems.append("a line break other than CR LF in the log")

    with open(log_path, newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    if not table or table[0] != COLUMNS:
        problems.append(f"header is {table[:1]}")
        return [], problems
    rows = table[1:]

    if len(rows) != len(expected):
        problems.append(f"{len(expected)} sessions started but {len(rows)} rows written")
    for n, (row, want) in enumerate(zip(rows, expected), start=1):
        where = f"row {n} (session {want['session']}, game {want['game']})"
        if len(row) != len(COLUMNS):
            problems.append(f"{where}: {len(row)} columns: {row}")
            continue
        r = dict(zip(COLUMNS, row))
        try:
            correct = int(r["correct_actions"])
            wrong = int(r["wrong_actions"])
            score = int(r["score"])
            duration = int(r["duration_seconds"])
            others = [int(r[k]) for k in ("levels_cleared", "hints_used", "restarts")]
        except ValueError:
            problems.append(f"{where}: a counter is not an integer: {row}")
            continue
        answers = int(want["answers"])
        if r["game"] != GAME_KEY or r["language"] != "ko":
            problems.append(f"{where}: game or language wrong: {row}")
        if r["status"] != want["status"]:
            problems.append(f"{where}: status {r['status']}, the soak saw {want['status']}")
        if correct + wrong != answers:
            problems.append(f"{where}: {correct} + {wrong} answers logged, the soak gave {answers}")
        if correct != int(want["correct"]):
            problems.append(f"{where}: {correct} correct logged, the soak saw {want['correct']}")
        if score != correct:
            problems.append(f"{where}: score {score} but {correct} correct")
        if r["status"] == "completed" and correct + wrong != RUN_TRIALS:
            problems.append(f"{where}: completed with {correct + wrong} answers")
        if others != [0, 0, 0]:
            problems.append(f"{where}: untouched counters are {others}")
        if not (TIMESTAMP.match(r["started_at"]) and TIMESTAMP.match(r["ended_at"])):
            problems.append(f"{where}: timestamps {r['started_at']!r} {r['ended_at']!r}")
        elif r["ended_at"] < r["started_at"] or duration < 0:
            problems.append(f"{where}: ends before it starts")

    fallback = os.path.join(out_dir, "fallback")
    if os.path.exists(fallback) and os.listdir(fallback):
        problems.append(f"rows went to the fallback directory: {os.listdir(fallback)}")
    return rows, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--frames", type=int, default=20000)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--size", default="1440x900")
    parser.add_argument("--draw-every", type=int, default=8)
    parser.add_argument("--marathons", type=float, default=0.1,
                        help="share of sessions played to the end of the run")
    parser.add_argument("--first-completes", type=int, default=1)
    parser.add_argument("--keep", help="leave the log in this directory")
    args = parser.parse_args()

    out_dir = args.keep or tempfile.mkdtemp(prefix="hwirodam-soak-")
    if args.keep:
        shutil.rmtree(out_dir, ignore_errors=True)
    command = [args.binary, "--out", out_dir, "--frames", str(args.frames), "--size", args.size,
               "--draw-every", str(args.draw_every), "--marathons", str(args.marathons),
               "--first-completes", str(args.first_completes)]
    if args.seed is not None:
        command += ["--seed", str(args.seed)]
    env = dict(os.environ)
    env["SDL_VIDEODRIVER"] = "dummy"
    env["SDL_AUDIODRIVER"] = "dummy"
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    try:
        begun = time.monotonic()
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, text=True)
        elapsed = time.monotonic() - begun
        sys.stdout.write(done.stdout)
        report = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
        if done.returncode != 0:
            print(f"soak failed with status {done.returncode}", file=sys.stderr)
            return 1
        rows, problems = check_log(out_dir)
        for p in problems:
            print("check:", p, file=sys.stderr)
        print(f"frames {report.get('frames', '?')}, sessions {report.get('sessions', '?')}, "
              f"rows {len(rows)}, time {elapsed:.1f} s")
        return 1 if problems else 0
    finally:
        if not args.keep:
            shutil.rmtree(out_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
