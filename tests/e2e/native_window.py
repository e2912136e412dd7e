#!/usr/bin/env python3
"""The installed game as a person uses it: a real X server (Xvfb), real key
presses (xdotool), then SIGTERM. Checks the banner, the window, the exit
status and the session row."""

import csv
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import BANNER, LOG_NAME, GameProcess, Xvfb, x_tool, xdotool  # noqa: E402

BUILD_DIR = sys.argv.pop(1)


def install(prefix):
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(prefix, "bin", "hwirodam")


def window_title(display, window):
    # The UTF-8 title the window manager shows.
    line = x_tool(display, "xprop", "-id", window, "_NET_WM_NAME")
    return line.split("=", 1)[1].strip().strip('"')


def base_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    return env


class NativeWindowTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.prefix = os.path.join(self.tmp.name, "prefix")
        self.home = os.path.join(self.tmp.name, "home")
        os.makedirs(self.home)
        self.exe = install(self.prefix)
        self.log = os.path.join(self.prefix, "share", "hwirodam", "session_logs", LOG_NAME)

    def tearDown(self):
        self.tmp.cleanup()

    def test_play_a_few_trials_then_sigterm(self):
        with Xvfb() as x:
            env = base_env(self.home)
            env["DISPLAY"] = x.display
            # No sound server here: the game must start all the same.
            env.pop("SDL_AUDIODRIVER", None)
            with GameProcess([self.exe], env=env, cwd=self.tmp.name) as game:
                window = xdotool(x.display, "search", "--sync", "--classname", "hwirodam").splitlines()[0]
                self.assertEqual(window_title(x.display, window), "휘로담")
                geometry = xdotool(x.display, "getwindowgeometry", "--shell", window)
                fields = dict(line.split("=", 1) for line in geometry.splitlines())
                self.assertEqual((fields["WIDTH"], fields["HEIGHT"]), ("1440", "900"))
                xdotool(x.display, "windowfocus", "--sync", window)
                time.sleep(1.0)
                xdotool(x.display, "key", "Return")   # start
                time.sleep(1.0)
                xdotool(x.display, "key", "space")    # past the study screen
                answers = 3
                for _ in range(answers):
                    time.sleep(1.0)                   # a new screen takes presses after 0.5 s
                    xdotool(x.display, "key", "Return")
                    # The feedback (72 frames) runs out and the next question
                    # stands its 30 frames, even on a busy machine.
                    time.sleep(6.0)
                out, err = game.terminate()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        with open(self.log, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(len(rows), 2, rows)
        row = dict(zip(rows[0], rows[1]))
        self.assertEqual(row["status"], "stopped")
        self.assertEqual(int(row["correct_actions"]) + int(row["wrong_actions"]), answers)
        self.assertEqual(row["score"], row["correct_actions"])

    def test_failed_start_ends_quietly_with_status_zero(self):
        env = base_env(self.home)
        env["SDL_VIDEODRIVER"] = "no-such-driver"
        done = subprocess.run([self.exe], env=env, cwd=self.tmp.name, capture_output=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout.decode().splitlines(), BANNER)
        self.assertEqual(done.stderr, b"")
        self.assertFalse(os.path.exists(self.log))


if __name__ == "__main__":
    unittest.main()
