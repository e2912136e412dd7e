#!/usr/bin/env python3
"""Hangul typed by xdotool into a caregiver's text field on a real X server
(Xvfb): the characters, a backspace and Return end in a fact in the
player's own facts file, read back with Python's json."""

import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import SETTLE_S, GameProcess, Xvfb, xdotool  # noqa: E402

DRIVER = sys.argv.pop(1)


class NativeTypingTest(unittest.TestCase):
    def test_typed_hangul_becomes_a_stored_fact(self):
        with tempfile.TemporaryDirectory() as tmp, Xvfb() as x:
            home = os.path.join(tmp, "home")
            os.makedirs(home)
            env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
            env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       DISPLAY=x.display, LC_ALL="C.UTF-8")
            env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
            picture = os.path.join(tmp, "field.png")
            with GameProcess([DRIVER, picture], env=env, cwd=tmp) as driver:
                window = xdotool(x.display, "search", "--sync", "--name",
                                 "^hwirodam-type-fact$").splitlines()[0]
                xdotool(x.display, "windowfocus", "--sync", window)
                time.sleep(SETTLE_S)
                # One syllable too many, taken back with a backspace.
                xdotool(x.display, "type", "--delay", "80", "아침 아홉 시다")
                xdotool(x.display, "key", "--delay", "80", "BackSpace", "Return")
                out, err = driver.finish(timeout=60)
            self.assertEqual(driver.proc.returncode, 0, err.decode(errors="replace"))
            self.assertEqual(out.decode().strip(), "stored 약은 아침 아홉 시에 드세요.")
            self.assertTrue(os.path.getsize(picture) > 0)
            stored = os.path.join(home, ".local", "share", "hwirodam", "family",
                                  "family_facts.json")
            with open(stored, encoding="utf-8") as f:
                data = json.load(f)
            self.assertEqual(data["version"], 2)
            [fact] = data["facts"]
            self.assertEqual(fact["fact"], "약은 아침 아홉 시에 드세요.")
            self.assertEqual(fact["question"], "약은 몇 시에 드시기로 했나요?")
            self.assertEqual(fact["answer"], "아침 아홉 시")
            self.assertEqual(len(set(fact["wrong"]) | {fact["answer"]}), 4)
            if os.environ.get("HWIRODAM_KEEP_PICTURE"):
                os.replace(picture, os.environ["HWIRODAM_KEEP_PICTURE"])


if __name__ == "__main__":
    unittest.main()
