#!/usr/bin/env python3
"""What older players meet, on the installed game in a real X server: the
window on a 4K desktop, a press that slides off an option (xdotool's mouse),
a run stopped in level 3 that goes on there the next day, and a stray press
on the menu that loses no saved level. The menu with a saved level is kept
as a PNG for looking at."""

import csv
import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import (SETTLE_S, GameProcess, Xvfb, game_env, install_game,  # noqa: E402
                             installed_log, write_png, xdotool)

BUILD_DIR = sys.argv.pop(1)

# The layout at 1440 x 900: option i spans rows 436 + 112 i to 524 + 112 i.
OPTION_X = 720
OPTION_Y = [480 + 112 * i for i in range(4)]


def geometry(display, window):
    out = xdotool(display, "getwindowgeometry", "--shell", window)
    return {k: int(v) for k, v in (line.split("=", 1) for line in out.splitlines()) if v.isdigit()}


class NativePlayerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.tmp.name, "home")
        os.makedirs(self.home)
        self.exe = install_game(BUILD_DIR, os.path.join(self.tmp.name, "prefix"))
        self.log = installed_log(self.home)
        self.resume = os.path.join(self.home, ".local", "share", "hwirodam", "settings",
                                   "resume.json")

    def tearDown(self):
        self.tmp.cleanup()

    def rows(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))

    def window(self, display):
        window = xdotool(display, "search", "--sync", "--classname", "hwirodam").splitlines()[0]
        xdotool(display, "windowfocus", "--sync", window)
        time.sleep(SETTLE_S)
        return window

    def test_a_4k_desktop_shows_the_game_as_large_as_a_full_hd_one(self):
        with Xvfb(screen="3840x2160x24") as x:
            with GameProcess([self.exe], env=game_env(self.home, x.display)) as game:
                window = self.window(x.display)
                g = geometry(x.display, window)
                self.assertEqual((g["WIDTH"], g["HEIGHT"]), (2880, 1800))
                game.terminate()
        self.assertEqual(game.returncode, 0)

    def test_a_press_that_slides_off_counts_nothing_and_a_click_answers(self):
        with Xvfb() as x:
            with GameProcess([self.exe], env=game_env(self.home, x.display)) as game:
                window = self.window(x.display)
                g = geometry(x.display, window)
                self.assertEqual((g["WIDTH"], g["HEIGHT"]), (1440, 900))
                xdotool(x.display, "key", "Return")
                time.sleep(SETTLE_S)
                xdotool(x.display, "key", "space")
                time.sleep(SETTLE_S)
                # Down on option 1, slid to option 2, up there: no answer.
                xdotool(x.display, "mousemove", "--window", window, str(OPTION_X), str(OPTION_Y[0]))
                xdotool(x.display, "mousedown", "1")
                time.sleep(0.3)
                xdotool(x.display, "mousemove", "--window", window, str(OPTION_X), str(OPTION_Y[1]))
                time.sleep(0.3)
                xdotool(x.display, "mouseup", "1")
                time.sleep(SETTLE_S)
                # Down and up on option 2: the answer.
                xdotool(x.display, "mousedown", "1")
                time.sleep(0.3)
                xdotool(x.display, "mouseup", "1")
                time.sleep(SETTLE_S)
                game.terminate()
        rows = self.rows()
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(int(rows[0]["correct_actions"]) + int(rows[0]["wrong_actions"]), 1)

    def wait_for_resume(self, level, press_every=1.5, limit=240):
        """Presses Return (each answer, each study screen) until the run's
        resume point says `level` (0-based), that is until that level's
        previous one is finished."""
        start = time.monotonic()
        while time.monotonic() - start < limit:
            xdotool(self.display, "key", "Return")
            until = time.monotonic() + press_every
            while time.monotonic() < until:
                if os.path.exists(self.resume):
                    with open(self.resume, encoding="utf-8") as f:
                        try:
                            if json.load(f).get("next_level") == level:
                                return
                        except ValueError:
                            pass
                time.sleep(0.1)
        self.fail(f"level {level} was never reached")

    def test_a_run_stopped_in_level_3_goes_on_there_with_a_row_of_its_own(self):
        with Xvfb() as x:
            self.display = x.display
            with GameProcess([self.exe], env=game_env(self.home, x.display)) as game:
                self.window(x.display)
                self.wait_for_resume(1)
                self.wait_for_resume(2)
                # Level 2 is finished: into level 3, then stopped with Escape.
                time.sleep(SETTLE_S)
                xdotool(x.display, "key", "Return")
                time.sleep(SETTLE_S)
                xdotool(x.display, "key", "Escape")
                time.sleep(SETTLE_S)
                game.terminate()
            rows = self.rows()
            self.assertEqual([r["status"] for r in rows], ["stopped"])
            self.assertEqual(int(rows[0]["correct_actions"]) + int(rows[0]["wrong_actions"]), 12)
            with open(self.resume, encoding="utf-8") as f:
                self.assertEqual(json.load(f), {"version": 1, "next_level": 2})

            # The next day: C goes on with level 3, in a session of its own.
            with GameProcess([self.exe], env=game_env(self.home, x.display)) as game:
                self.window(x.display)
                xdotool(x.display, "key", "c")
                time.sleep(SETTLE_S)
                xdotool(x.display, "key", "space")  # past level 3's study screen
                time.sleep(SETTLE_S)
                xdotool(x.display, "key", "Return")  # one answer
                time.sleep(SETTLE_S + 1.5)
                xdotool(x.display, "key", "Escape")
                time.sleep(SETTLE_S)
                game.terminate()
        rows = self.rows()
        self.assertEqual([r["status"] for r in rows], ["stopped", "stopped"])
        self.assertEqual(int(rows[1]["correct_actions"]) + int(rows[1]["wrong_actions"]), 1)
        self.assertGreater(rows[1]["started_at"], rows[0]["started_at"])
        with open(self.resume, encoding="utf-8") as f:
            self.assertEqual(json.load(f)["next_level"], 2, "still level 3 to go on from")

    def test_a_stray_press_on_the_menu_loses_no_saved_level(self):
        os.makedirs(os.path.dirname(self.resume))
        with open(self.resume, "w", encoding="utf-8") as f:
            json.dump({"version": 1, "next_level": 2}, f)
        shots = os.path.join(BUILD_DIR, "screenshots", "player")
        os.makedirs(shots, exist_ok=True)
        fb = os.path.join(self.tmp.name, "fb")
        os.makedirs(fb)
        with Xvfb(fbdir=fb, screen="1366x768x24") as x:
            with GameProcess([self.exe], env=game_env(self.home, x.display)) as game:
                window = self.window(x.display)
                time.sleep(0.5)
                write_png(os.path.join(shots, "menu_saved_level.png"), x.screenshot())
                # A press low on the window, beside every button: a new game
                # starts, as the menu always did.
                g = geometry(x.display, window)
                xdotool(x.display, "mousemove", "--sync", str(g["X"] + g["WIDTH"] // 2),
                        str(g["Y"] + g["HEIGHT"] - 12))
                xdotool(x.display, "click", "1")
                time.sleep(SETTLE_S)
                write_png(os.path.join(shots, "stray_press.png"), x.screenshot())
                xdotool(x.display, "key", "Escape")
                time.sleep(SETTLE_S)
                with open(self.resume, encoding="utf-8") as f:
                    self.assertEqual(json.load(f), {"version": 1, "next_level": 2},
                                     "level 3 still to go on from")
                # And C goes on there.
                xdotool(x.display, "key", "c")
                time.sleep(SETTLE_S)
                write_png(os.path.join(shots, "continued.png"), x.screenshot())
                xdotool(x.display, "key", "Escape")
                time.sleep(SETTLE_S)
                game.terminate()
        rows = self.rows()
        self.assertEqual([r["status"] for r in rows], ["stopped", "stopped"])
        self.assertEqual([r["correct_actions"] for r in rows], ["0", "0"])


if __name__ == "__main__":
    unittest.main()
