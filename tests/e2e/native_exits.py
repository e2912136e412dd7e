#!/usr/bin/env python3
"""The installed game's ways out, as they happen to a person: the terminal
closes (SIGHUP), the X server goes away under it, there is no display at
all. And a double click on the start screen, which must leave the fact to
memorise showing. Real Xvfb, real xdotool, real process; the session log is
read back with Python's csv module."""

import csv
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import (BANNER, GameProcess, Xvfb, game_env, game_window,  # noqa: E402
                             install_game, installed_log, xdotool)

BUILD_DIR = sys.argv.pop(1)


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    return [dict(zip(table[0], row)) for row in table[1:]]


class NativeExitsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        prefix = os.path.join(self.tmp.name, "prefix")
        self.home = os.path.join(self.tmp.name, "home")
        os.makedirs(self.home)
        self.exe = install_game(BUILD_DIR, prefix)
        self.log = installed_log(prefix)

    def tearDown(self):
        self.tmp.cleanup()

    def start_playing(self, x, game):
        window = game_window(x.display)
        xdotool(x.display, "windowfocus", "--sync", window)
        time.sleep(1.0)
        xdotool(x.display, "key", "Return")  # start: the fact to memorise
        time.sleep(1.0)
        xdotool(x.display, "key", "space")   # the first question
        time.sleep(1.0)
        xdotool(x.display, "key", "Return")  # one answer
        time.sleep(1.0)
        return window

    def expect_one_stopped_row(self, answers):
        found = rows(self.log)
        self.assertEqual(len(found), 1, found)
        self.assertEqual(found[0]["status"], "stopped")
        self.assertEqual(int(found[0]["correct_actions"]) + int(found[0]["wrong_actions"]), answers)

    def test_terminal_closed_ends_like_a_closed_window(self):
        with Xvfb() as x, GameProcess([self.exe], env=game_env(self.home, x.display),
                                      cwd=self.tmp.name) as game:
            self.start_playing(x, game)
            out, err = game.terminate(signal.SIGHUP)
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.expect_one_stopped_row(1)

    def test_display_gone_still_finishes_the_session(self):
        with Xvfb() as x, GameProcess([self.exe], env=game_env(self.home, x.display),
                                      cwd=self.tmp.name) as game:
            self.start_playing(x, game)
            x.kill()
            out, err = game.finish()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.expect_one_stopped_row(1)

    def test_no_display_says_so_and_ends_with_status_zero(self):
        done = subprocess.run([self.exe], env=game_env(self.home), cwd=self.tmp.name,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, b"", "no banner: the game did not start")
        self.assertIn("no display found", done.stderr.decode())
        self.assertFalse(os.path.exists(self.log))

    def test_a_double_click_on_the_start_screen_shows_the_fact(self):
        with Xvfb() as x, GameProcess([self.exe], env=game_env(self.home, x.display),
                                      cwd=self.tmp.name) as game:
            window = game_window(x.display)
            time.sleep(1.0)
            xdotool(x.display, "mousemove", "--window", window, "700", "300")
            # Two clicks 150 ms apart, as an unsteady hand double-clicks.
            xdotool(x.display, "click", "--repeat", "2", "--delay", "150", "1")
            time.sleep(1.0)
            # On the fact, Return only moves on to the first question; had the
            # second click skipped the fact, Return would answer it.
            xdotool(x.display, "key", "Return")
            time.sleep(1.0)
            out, err = game.terminate()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.expect_one_stopped_row(0)


if __name__ == "__main__":
    unittest.main()
