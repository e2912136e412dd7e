#!/usr/bin/env python3
"""A caregiver on the installed game in a real X server of 1366 x 768: the
number chosen, "약은 아침 아홉 시에 드세요." entered from its template by
xdotool typing Hangul into the real form, previewed and stored, then met on
the study screen of the family game the menu offers. The facts file is read
back with Python's json; each screen's picture is kept as a PNG for looking
at (HWIRODAM_SCREENSHOTS names the folder)."""

import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import (SETTLE_S, GameProcess, Xvfb, game_env, install_game,  # noqa: E402
                             write_png, xdotool)

BUILD_DIR = sys.argv.pop(1)
SENTENCE = "약은 아침 아홉 시에 드세요."


class NativeCaregiverTest(unittest.TestCase):
    def test_a_fact_typed_in_hangul_is_stored_and_shown_in_the_family_game(self):
        shots = os.environ.get("HWIRODAM_SCREENSHOTS") or os.path.join(
            BUILD_DIR, "screenshots", "caregiver")
        os.makedirs(shots, exist_ok=True)
        with tempfile.TemporaryDirectory() as tmp:
            home = os.path.join(tmp, "home")
            os.makedirs(home)
            exe = install_game(BUILD_DIR, os.path.join(tmp, "prefix"))
            fb = os.path.join(tmp, "fb")
            os.makedirs(fb)
            with Xvfb(fbdir=fb, screen="1366x768x24") as x:
                env = game_env(home, x.display)
                env["LC_ALL"] = "C.UTF-8"

                def key(*names):
                    xdotool(x.display, "key", "--delay", "120", *names)
                    time.sleep(SETTLE_S)

                def shot(name):
                    time.sleep(0.5)
                    write_png(os.path.join(shots, name), x.screenshot())

                with GameProcess([exe], env=env) as game:
                    window = xdotool(x.display, "search", "--sync", "--classname",
                                     "hwirodam").splitlines()[0]
                    xdotool(x.display, "windowfocus", "--sync", window)
                    time.sleep(SETTLE_S)
                    shot("menu.png")
                    key("g")
                    key("1", "2")
                    shot("number.png")
                    key("3", "4", "Return")
                    key("1", "2", "3", "4", "Return")
                    shot("main.png")
                    # The first row, "새 이야기 넣기"; the first template, "약 먹는 시간".
                    key("Return")
                    shot("templates.png")
                    key("Return")
                    # From the subject's field to the answer's, typed in Hangul.
                    key("Tab")
                    xdotool(x.display, "type", "--delay", "100", "아침 아홉 시다")
                    key("BackSpace")
                    shot("form.png")
                    # Past the three wrong answers to "미리 보기".
                    key("Tab", "Tab", "Tab", "Tab")
                    key("Return")
                    shot("preview_study.png")
                    key("space")
                    shot("preview_question.png")
                    key("Return")
                    # Back on the form's first field: on to "저장하기".
                    key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab")
                    key("Return")
                    shot("saved.png")
                    key("Escape")
                    key("Escape")
                    shot("menu_with_family.png")
                    key("f")
                    shot("family_study.png")
                    _, err = game.terminate()
                self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
            stored = os.path.join(home, ".local", "share", "hwirodam", "family",
                                  "family_facts.json")
            with open(stored, encoding="utf-8") as f:
                data = json.load(f)
        self.assertEqual(data["format"], "hwirodam-family-facts")
        self.assertEqual(data["version"], 2)
        [fact] = data["facts"]
        self.assertEqual(fact["kind"], "medicine_time")
        self.assertEqual(fact["fact"], SENTENCE)
        self.assertEqual(fact["question"], "약은 몇 시에 드시기로 했나요?")
        self.assertEqual(fact["answer"], "아침 아홉 시")
        self.assertEqual(len(set(fact["wrong"]) | {fact["answer"]}), 4)
        self.assertEqual(sorted(data["caregiver"]), ["hash", "salt"])
        self.assertNotIn("1234", json.dumps(data))


if __name__ == "__main__":
    unittest.main()
