#!/usr/bin/env python3
"""The Windows build and its tests under Wine, one step per call:

    run.py build     SOURCE TREE   cross-build the program folder, the .zip, the
                                   installer and the test programs into TREE
    run.py imports   TREE          the program needs only its DLLs and Windows' own
    run.py unit      TREE          the unit test programs under Wine
    run.py race      TREE          simultaneous first writes from many processes
    run.py portable  TREE          the unpacked .zip played on a real window
    run.py held      TREE          the .zip's log held open by another program
    run.py installed TREE          silent install, a game, silent uninstall
"""

import csv
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_session import LOG_NAME, Xvfb, x_tool, xdotool  # noqa: E402
from wine_session import WinePrefix  # noqa: E402

BANNER_PLATFORM = "현재 플랫폼: Windows"
SHIPPED_DLLS = {"sdl2.dll", "sdl2_ttf.dll", "sdl2_image.dll"}
# Windows' own libraries, present on every Windows since 7. The sound needs
# no more than these: winmm.dll is SDL's timer and its oldest sound driver,
# ole32.dll starts WASAPI's COM objects; dsound.dll and avrt.dll are loaded
# only when a sound device is opened, and missing ones are passed over.
SYSTEM_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
               "msvcrt.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll",
               "user32.dll", "version.dll", "winmm.dll"}


def dos_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def with_dlls(env, tree):
    """The test programs find the shipped DLLs in the program folder."""
    return {**env, "WINEPATH": dos_path(tree_paths(tree)[0])}


def tree_paths(tree):
    folder = os.path.join(tree, "windows")
    dist = os.path.join(tree, "windows-dist")
    return folder, dist


def build(source, tree):
    t0 = time.monotonic()
    jobs = os.environ.get("JOBS") or str(min(6, len(os.sched_getaffinity(0))))
    env = {**os.environ, "JOBS": jobs}
    deps = subprocess.run([os.path.join(source, "scripts", "build-windows-deps")], env=env,
                          check=True, stdout=subprocess.PIPE, text=True).stdout.split()[-1]
    t1 = time.monotonic()
    folder, dist = tree_paths(tree)
    subprocess.run(["cmake", "-S", source, "-B", tree, "-G", "Ninja",
                    "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake",
                                                             "mingw-w64-x86_64.cmake"),
                    "-DCMAKE_BUILD_TYPE=Release", "-DHWIRODAM_BUILD_TESTS=OFF",
                    "-DHWIRODAM_WINDOWS_TESTS=ON", "-DHWIRODAM_WINDOWS_DEPS=" + deps,
                    "-DHWIRODAM_BIN_DIR=" + os.path.join(tree, "bin"),
                    "-DHWIRODAM_WINDOWS_DIR=" + folder, "-DHWIRODAM_WINDOWS_DIST_DIR=" + dist],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", tree, "-j", jobs, "--target", "windows_dist",
                    "windows_tests"], check=True, stdout=subprocess.DEVNULL)
    print(f"Windows libraries ready in {t1 - t0:.0f} s, program and tests in "
          f"{time.monotonic() - t1:.0f} s")


def zip_file(tree):
    return glob.glob(os.path.join(tree_paths(tree)[1], "*-windows-portable.zip"))[0]


def setup_file(tree):
    return glob.glob(os.path.join(tree_paths(tree)[1], "*-windows-setup.exe"))[0]


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, strict=True))


def window_of(display):
    # Wine titles its X windows with the program's UTF-8 caption.
    out = xdotool(display, "search", "--sync", "--name", "^휘로담$", timeout=120)
    return out.splitlines()[0]


def play_one_answer_and_close(prefix, exe, cwd):
    """Starts the program on a 1366 x 768 desktop; Space, Space, an answer,
    then the window is closed. Returns (exit status, stdout, window size)."""
    with Xvfb() as x:
        env = {**prefix.env, "DISPLAY": x.display}
        game = subprocess.Popen(["wine", exe], env=env, cwd=cwd, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            window = window_of(x.display)
            geometry = xdotool(x.display, "getwindowgeometry", "--shell", window)
            fields = dict(line.split("=", 1) for line in geometry.splitlines())
            size = (int(fields["WIDTH"]), int(fields["HEIGHT"]))
            title = x_tool(x.display, "xprop", "-id", window, "_NET_WM_NAME")
            xdotool(x.display, "windowfocus", "--sync", window)
            # Presses right after a screen appears are ignored: wait between them.
            for key in ("space", "space", "Return"):
                time.sleep(1.5)
                xdotool(x.display, "key", key)
            time.sleep(3.0)
            xdotool(x.display, "key", "alt+F4")
            out, err = game.communicate(timeout=60)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    return game.returncode, out.decode("utf-8", "replace"), size, title, err


def ink_above_title(x, window):
    """Dark pixels of the game's menu in the band above its title, where its
    line about the records goes; the window shows the frame 1:1 here."""
    geometry = xdotool(x.display, "getwindowgeometry", "--shell", window)
    fields = dict(line.split("=", 1) for line in geometry.splitlines())
    left, top, width = int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"])
    _, _, pixel = x.screenshot()
    return sum(1 for y in range(top + 12, top + 78) for px in range(left, left + width, 2)
               if max(pixel(px, y)) < 120)


def show_menu_and_close(prefix, exe, cwd, tmp):
    """Starts the program, looks at its menu and closes it there. Returns
    (exit status, the dark pixels above the title)."""
    with Xvfb(fbdir=tmp) as x:
        env = {**prefix.env, "DISPLAY": x.display}
        game = subprocess.Popen(["wine", exe], env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            window = window_of(x.display)
            time.sleep(3.0)  # its first frames are up
            ink = ink_above_title(x, window)
            xdotool(x.display, "windowfocus", "--sync", window)
            xdotool(x.display, "key", "alt+F4")
            game.wait(timeout=60)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    return game.returncode, ink


class WindowsTests(unittest.TestCase):
    tree = None

    def check_played_row(self, log):
        rows = read_rows(log)
        self.assertEqual(len(rows), 2, rows)
        self.assertEqual(rows[0][0], "game")
        row = dict(zip(rows[0], rows[1]))
        self.assertEqual(row["status"], "stopped")
        self.assertEqual(int(row["correct_actions"]) + int(row["wrong_actions"]), 1)
        self.assertEqual(row["score"], row["correct_actions"])

    def check_game(self, code, out, size, title, err):
        self.assertEqual(code, 0, err.decode("utf-8", "replace"))
        self.assertIn(BANNER_PLATFORM, out.splitlines())
        # The desktop is 1600 x 1000: 1440 x 900 after the margins.
        self.assertEqual(size, (1440, 900))
        self.assertIn('"휘로담"', title)

    def test_imports(self):
        folder, _ = tree_paths(self.tree)
        files = ["hwirodam.exe"] + sorted(os.path.basename(p) for p in
                                          glob.glob(os.path.join(folder, "*.dll")))
        self.assertEqual({f.lower() for f in files[1:]}, SHIPPED_DLLS)
        for name in files:
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(folder, name)],
                                  capture_output=True, text=True, check=True).stdout
            needed = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                      if "DLL Name:" in line}
            self.assertTrue(needed, name)
            self.assertLessEqual(needed, SHIPPED_DLLS | SYSTEM_DLLS, name)
        for part in ("assets/fonts/malgun.ttf", "licenses/libsdl2.copyright",
                     "licenses/korean-font.copyright", "licenses/mingw-w64.copyright"):
            self.assertTrue(os.path.isfile(os.path.join(folder, part)), part)
        with zipfile.ZipFile(zip_file(self.tree)) as z:
            names = set(z.namelist())
        self.assertIn("hwirodam/hwirodam.exe", names)
        self.assertIn("hwirodam/assets/fonts/malgun.ttf", names)
        self.assertTrue(all(n.startswith("hwirodam/") for n in names))

    def test_unit(self):
        programs = open(os.path.join(self.tree, "windows-tests.txt")).read().split()
        # The writers of the race and the file holder are helpers, not tests.
        programs = [p for p in programs if p not in ("win_session_log_race", "win_hold_file")]
        font = os.path.join(tree_paths(self.tree)[0], "assets", "fonts", "malgun.ttf")
        with WinePrefix() as prefix:
            # Wine has no sound drivers here (wine_session.py): the recordings'
            # tests also try the system's own drivers, which must find nothing.
            env = {**with_dlls(prefix.env, self.tree), "SDL_VIDEODRIVER": "dummy",
                   "HWIRODAM_TEST_KOREAN_FONT": dos_path(font),
                   "HWIRODAM_TEST_NO_SOUND_DEVICE": "1"}
            # The first program starts the prefix's wineserver; the rest share it.
            def run(program):
                exe = os.path.join(self.tree, "bin", program + ".exe")
                return program, prefix.run([exe, "--gtest_brief=1"], env=env, timeout=600)
            with ThreadPoolExecutor(max_workers=4) as pool:
                results = list(pool.map(run, programs))
        for program, done in results:
            with self.subTest(program=program):
                self.assertEqual(done.returncode, 0,
                                 done.stdout.decode("utf-8", "replace")[-4000:] +
                                 done.stderr.decode("utf-8", "replace")[-2000:])
                self.assertIn(b"PASSED", done.stdout)

    def test_race(self):
        writers = 40
        exe = os.path.join(self.tree, "bin", "win_session_log_race.exe")
        with WinePrefix() as prefix, tempfile.TemporaryDirectory() as tmp:
            log_dir = os.path.join(tmp, "기록")
            gate = os.path.join(tmp, "gate")
            env = with_dlls(prefix.env, self.tree)
            prefix.start_server()
            procs = [subprocess.Popen(["wine", exe, log_dir, gate, str(i)], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                     for i in range(writers)]
            time.sleep(3)  # every writer is up and waiting for the gate
            open(gate, "w").close()
            codes = [p.wait(timeout=300) for p in procs]
            errors = [p.stderr.read().decode("utf-8", "replace") for p in procs]
            self.assertEqual(codes, [0] * writers,
                             "\n".join(e for c, e in zip(codes, errors) if c != 0))
            rows = read_rows(os.path.join(log_dir, LOG_NAME))
            self.assertEqual(rows[0][:3], ["game", "status", "started_at"])
            self.assertEqual(len(rows), writers + 1)
            self.assertEqual(sorted(int(r[11]) for r in rows[1:]), list(range(writers)))
            self.assertTrue(all(len(r) == 12 for r in rows))
            self.assertEqual(os.listdir(log_dir), [LOG_NAME])

    def test_portable(self):
        with WinePrefix() as prefix:
            # Unpacked into a folder with Korean letters, as a player might.
            target = os.path.join(prefix.tmp, "내 게임")
            with zipfile.ZipFile(zip_file(self.tree)) as z:
                z.extractall(target)
            folder = os.path.join(target, "hwirodam")
            result = play_one_answer_and_close(prefix, os.path.join(folder, "hwirodam.exe"),
                                               folder)
            self.check_game(*result)
            # The unpacked folder is writable: the log lives beside the program,
            # whole. Per user only the running session was kept, and is gone.
            self.check_played_row(os.path.join(folder, "session_logs", LOG_NAME))
            per_user = prefix.user_appdata("hwirodam", "session_logs")
            left = os.listdir(per_user) if os.path.isdir(per_user) else []
            self.assertEqual([f for f in left if not f.startswith(".")], [])

    def test_held(self):
        with WinePrefix() as prefix:
            with zipfile.ZipFile(zip_file(self.tree)) as z:
                z.extractall(prefix.tmp)
            folder = os.path.join(prefix.tmp, "hwirodam")
            exe = os.path.join(folder, "hwirodam.exe")
            log = os.path.join(folder, "session_logs", LOG_NAME)
            header = ("game,status,started_at,ended_at,duration_seconds,language,levels_cleared,"
                      "correct_actions,wrong_actions,hints_used,restarts,score\r\n").encode()
            os.makedirs(os.path.dirname(log))
            with open(log, "wb") as f:
                f.write(header)
            waiting = prefix.user_appdata("hwirodam", "session_logs",
                                          LOG_NAME.replace("_sessions.csv", "_pending.csv"))
            ready, gate = os.path.join(prefix.tmp, "ready"), os.path.join(prefix.tmp, "gate")
            holder = subprocess.Popen(
                ["wine", os.path.join(self.tree, "bin", "win_hold_file.exe"), dos_path(log),
                 dos_path(ready), dos_path(gate)], env=prefix.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                for _ in range(600):
                    if os.path.exists(ready) or holder.poll() is not None:
                        break
                    time.sleep(0.5)
                self.assertTrue(os.path.exists(ready), "the log is held open")

                # The row waits per user; the log keeps its bytes.
                code, _, _, _, err = play_one_answer_and_close(prefix, exe, folder)
                self.assertEqual(code, 0, err.decode("utf-8", "replace"))
                self.assertEqual(open(log, "rb").read(), header)
                self.assertEqual(len(read_rows(waiting)), 1)
                self.assertFalse(os.path.exists(prefix.user_appdata("hwirodam", "session_logs",
                                                                    LOG_NAME)))
                # The menu says so, on the screen: nothing relies on standard error.
                code, ink_waiting = show_menu_and_close(prefix, exe, folder, prefix.tmp)
                self.assertEqual(code, 0)
                self.assertGreater(ink_waiting, 50)
            finally:
                open(gate, "w").close()
                holder.wait(timeout=120)

            # Released: the next start appends the waiting row, and the line goes.
            code, ink_after = show_menu_and_close(prefix, exe, folder, prefix.tmp)
            self.assertEqual(code, 0)
            self.assertEqual(ink_after, 0)
            self.check_played_row(log)
            self.assertFalse(os.path.exists(waiting))

    def test_installed(self):
        with WinePrefix() as prefix:
            done = prefix.run([setup_file(self.tree), "/S"])
            self.assertEqual(done.returncode, 0, done.stderr)
            prefix.wait()
            installed = prefix.drive_c("Program Files", "Hwirodam")
            for part in ("hwirodam.exe", "SDL2.dll", "uninstall.exe", "assets/fonts/malgun.ttf"):
                self.assertTrue(os.path.isfile(os.path.join(installed, part)), part)
            menu = prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                  "Programs", "휘로담.lnk")
            desktop = prefix.drive_c("users", "Public", "Desktop", "휘로담.lnk")
            self.assertTrue(os.path.isfile(menu))
            self.assertTrue(os.path.isfile(desktop))

            result = play_one_answer_and_close(prefix, "C:\\Program Files\\Hwirodam\\hwirodam.exe",
                                               prefix.tmp)
            self.check_game(*result)
            # An installed copy keeps its records per user, never in Program Files.
            records = prefix.user_appdata("hwirodam", "session_logs", LOG_NAME)
            self.check_played_row(records)
            self.assertFalse(os.path.exists(os.path.join(installed, "session_logs")))

            done = prefix.run(["C:\\Program Files\\Hwirodam\\uninstall.exe", "/S"])
            self.assertEqual(done.returncode, 0, done.stderr)
            prefix.wait()  # the uninstaller runs on from a copy of itself
            self.assertFalse(os.path.exists(installed))
            self.assertFalse(os.path.exists(menu))
            self.assertFalse(os.path.exists(desktop))
            self.check_played_row(records)


def main():
    step = sys.argv[1]
    if step == "build":
        build(sys.argv[2], sys.argv[3])
        return
    WindowsTests.tree = sys.argv[2]
    suite = unittest.TestSuite([WindowsTests("test_" + step)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
