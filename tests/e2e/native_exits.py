#!/usr/bin/env python3
"""The installed game's ways out, as they happen to a person: the terminal
closes (SIGHUP), Ctrl+\\ (SIGQUIT), the process is killed and started again,
the X server goes away under it, another program destroys its window, there
is no display at all or only a stale one. And a double click on the start
screen, which must leave the fact to memorise showing. Real Xvfb, real
xdotool, real process; the session log is read back with Python's csv
module."""

import csv
import datetime
import glob
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import (BANNER, SETTLE_S, GameProcess, Xvfb, game_env, game_window,  # noqa: E402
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
        self.log = installed_log(self.home)

    def tearDown(self):
        self.tmp.cleanup()

    def start_playing(self, x, game):
        window = game_window(x.display)
        xdotool(x.display, "windowfocus", "--sync", window)
        time.sleep(SETTLE_S)
        xdotool(x.display, "key", "Return")  # start: the fact to memorise
        time.sleep(SETTLE_S)
        xdotool(x.display, "key", "space")   # the first question
        time.sleep(SETTLE_S)
        xdotool(x.display, "key", "Return")  # one answer
        time.sleep(SETTLE_S)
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

    def test_killed_mid_level_the_next_start_writes_one_stopped_row(self):
        for sig in (signal.SIGKILL, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                if os.path.exists(self.log):
                    os.unlink(self.log)
                with Xvfb() as x:
                    env = game_env(self.home, x.display)
                    with GameProcess([self.exe], env=env, cwd=self.tmp.name) as game:
                        self.start_playing(x, game)
                        killed_at = datetime.datetime.now().replace(microsecond=0)
                        game.terminate(sig)
                    self.assertEqual(game.returncode, -9 if sig == signal.SIGKILL else 0)
                    # The next start, left on its menu and closed there.
                    with GameProcess([self.exe], env=env, cwd=self.tmp.name) as again:
                        game_window(x.display)
                        time.sleep(SETTLE_S)
                        _, err = again.terminate()
                    self.assertEqual(again.returncode, 0, err.decode(errors="replace"))
                self.expect_one_stopped_row(1)
                row = rows(self.log)[0]
                self.assertEqual(row["score"], row["correct_actions"])
                started = datetime.datetime.fromisoformat(row["started_at"])
                ended = datetime.datetime.fromisoformat(row["ended_at"])
                # Ended at the last answer's checkpoint, not at the next start.
                self.assertLessEqual(started, ended)
                self.assertLessEqual(ended, killed_at)
                # Whole seconds of the full-precision times: one off at most.
                self.assertLessEqual(abs(int(row["duration_seconds"]) -
                                         (ended - started).total_seconds()), 1)
                data = os.path.dirname(self.log)
                self.assertEqual(glob.glob(os.path.join(data, "*checkpoint*")), [])

    def test_window_destroyed_by_another_program_ends_like_a_closed_window(self):
        with Xvfb() as x, GameProcess([self.exe], env=game_env(self.home, x.display),
                                      cwd=self.tmp.name) as game:
            window = self.start_playing(x, game)
            xdotool(x.display, "windowclose", window)  # XDestroyWindow
            out, err = game.finish()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.expect_one_stopped_row(1)

    def test_unreachable_display_says_so_unless_a_driver_is_named(self):
        number = next(n for n in range(917, 999)
                      if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        for name, value in (("DISPLAY", f":{number}"), ("WAYLAND_DISPLAY", "wayland-gone")):
            with self.subTest(variable=name):
                env = {**game_env(self.home), name: value,
                       "XDG_RUNTIME_DIR": self.tmp.name}
                done = subprocess.run([self.exe], env=env, cwd=self.tmp.name,
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stdout, b"", "no banner: the game did not start")
                err = done.stderr.decode()
                self.assertIn("no display found", err)
                self.assertIn(f"{name}={value} cannot be reached", err)
        # A driver named on purpose still runs, stale DISPLAY or not.
        env = {**game_env(self.home), "DISPLAY": f":{number}", "SDL_VIDEODRIVER": "dummy"}
        with GameProcess([self.exe], env=env, cwd=self.tmp.name) as game:
            # The whole banner: the game is up.
            printed = [game.proc.stdout.readline().decode().rstrip("\n") for _ in BANNER]
            _, err = game.terminate()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(printed, BANNER)
        self.assertFalse(os.path.exists(self.log))

    def test_a_local_socket_that_is_no_usable_x_server_is_no_display(self):
        # Something listens where a local X server would; the game asks it
        # itself. Silent: no answer within the limit. Refusing: it answers,
        # but SDL cannot use it and would draw off screen.
        reason = b"No protocol specified"
        refusal = struct.pack("<BBHHH", 0, len(reason), 11, 0, (len(reason) + 3) // 4)
        refusal += reason.ljust((len(reason) + 3) // 4 * 4, b"\0")
        for name, answer in (("silent", None), ("refusing", refusal)):
            with self.subTest(server=name):
                number = next(n for n in range(917, 999)
                              if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
                listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listener.bind(f"\0/tmp/.X11-unix/X{number}")
                listener.listen(8)
                stop = threading.Event()

                def serve():
                    listener.settimeout(0.2)
                    while not stop.is_set():
                        try:
                            client, _ = listener.accept()
                        except OSError:
                            continue
                        with client:
                            client.recv(64)
                            client.sendall(answer)

                server = threading.Thread(target=serve) if answer else None
                if server:
                    server.start()
                try:
                    env = {**game_env(self.home), "DISPLAY": f":{number}"}
                    done = subprocess.run([self.exe], env=env, cwd=self.tmp.name,
                                          capture_output=True, timeout=60)
                finally:
                    stop.set()
                    if server:
                        server.join()
                    listener.close()
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stdout, b"", "no banner: the game did not start")
                err = done.stderr.decode()
                self.assertIn("no display found", err)
                self.assertIn(f"DISPLAY=:{number} cannot be reached", err)
                self.assertFalse(os.path.exists(self.log))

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
            time.sleep(SETTLE_S)
            xdotool(x.display, "mousemove", "--window", window, "700", "300")
            # Two clicks 150 ms apart, as an unsteady hand double-clicks.
            xdotool(x.display, "click", "--repeat", "2", "--delay", "150", "1")
            time.sleep(SETTLE_S)
            # On the fact, Return only moves on to the first question; had the
            # second click skipped the fact, Return would answer it.
            xdotool(x.display, "key", "Return")
            time.sleep(SETTLE_S)
            out, err = game.terminate()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.expect_one_stopped_row(0)


if __name__ == "__main__":
    unittest.main()
