#!/usr/bin/env python3
"""Start-up to the first presented frame: the installed game against a bare SDL
program opening a window of the same size, whole processes, under Xvfb.

Both are timed from just before the process is started to their first
SDL_UpdateWindowSurface, reported by a preloaded probe; the game is the
ordinary build, unchanged. The X server keeps running between the runs, as a
desktop's does. Runs alternate; the medians are compared. With a
second build tree its game is timed in the same runs too, for a comparison
(only the first build's figure is recorded).

    native_startup.py [BUILD [OTHER_BUILD]]"""

import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from desktop_session import Xvfb, game_env, install_game  # noqa: E402

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
RUNS = 15
TARGET = 1.3


def first_frame(args, env, probe):
    """Milliseconds from the start of the process to its first frame; the window's size."""
    read_fd, write_fd = os.pipe()
    env = {**env, "LD_PRELOAD": probe, "FIRST_FRAME_FD": str(write_fd)}
    start = time.monotonic_ns()
    proc = subprocess.Popen(args, env=env, pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        with os.fdopen(read_fd) as f:
            line = f.readline().split()
    finally:
        # The game ends its session on SIGTERM as on any way out.
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=30)
    if len(line) != 3:
        raise SystemExit(f"{args[0]}: no frame presented")
    return (int(line[0]) - start) / 1e6, int(line[1]), int(line[2])


def record(figures):
    """This bench's figures into bench/figures.json, in place of an earlier
    run's, and README's table made anew from it (tests/checks/figures.py)."""
    path = os.path.join(REPO, "bench", "figures.json")
    try:
        with open(path, encoding="utf-8") as f:
            rec = json.load(f)
    except (OSError, ValueError):
        rec = {}
    if "machine" not in rec:
        model = "unknown"
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
        rec["machine"] = f"{os.cpu_count()} cores, {model}"
    rec["benches"] = {**rec.get("benches", {}), "native_startup": figures}
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(rec, indent=1, ensure_ascii=False) + "\n")
    subprocess.run([sys.executable, os.path.join(REPO, "tests", "checks", "figures.py"),
                    "--write", REPO], check=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    bindir = os.path.join(build, "bin")
    probe = os.path.abspath(os.path.join(bindir, "libhwirodam_first_frame_probe.so"))
    bare = os.path.abspath(os.path.join(bindir, "hwirodam_bare_sdl"))
    other_build = sys.argv[2] if len(sys.argv) > 2 else None
    # An X server left with no client resets itself, and the next client's
    # first connection waits for that: each run would pay for the last one's
    # exit, the bare program's more than the game's (it leaves at once,
    # while the game's own reset is mostly over before the next starts).
    with tempfile.TemporaryDirectory() as tmp, Xvfb(screen="1920x1080x24", noreset=True) as x:
        game = install_game(build, os.path.join(tmp, "prefix"))
        other = install_game(other_build, os.path.join(tmp, "other")) if other_build else None
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        env = game_env(home, x.display)
        # A first run each, not counted: the player's folder is made, files are cached.
        _, w, h = first_frame([game], env, probe)
        first_frame([bare, str(w), str(h)], env, probe)
        if other:
            first_frame([other], env, probe)
        games, bares, others = [], [], []
        for _ in range(RUNS):
            games.append(first_frame([game], env, probe)[0])
            bares.append(first_frame([bare, str(w), str(h)], env, probe)[0])
            if other:
                others.append(first_frame([other], env, probe)[0])
    g, b = statistics.median(games), statistics.median(bares)
    ratio = g / b
    ok = ratio <= TARGET
    print(f"native start-up to the first frame ({w}x{h}, median of {RUNS} runs):")
    print(f"  the game       {g:6.1f} ms  (fastest {min(games):.1f})")
    print(f"  bare SDL       {b:6.1f} ms  (fastest {min(bares):.1f})")
    if others:
        o = statistics.median(others)
        print(f"  {other_build}: {o:.1f} ms (fastest {min(others):.1f}), {o / b:.2f} x bare")
    print(f"  ratio          {ratio:6.2f} x  target <= {TARGET} x: {'met' if ok else 'NOT MET'}")
    record([{"name": f"first frame: {g:.0f} / {b:.0f} ms, game over bare SDL",
             "value": f"{ratio:.2f}x", "target": f"<= {TARGET}x", "ok": ok}])
    return 0


if __name__ == "__main__":
    sys.exit(main())
