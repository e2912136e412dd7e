#!/usr/bin/env python3
"""The packages as a user gets them: builds an optimised tree, makes the .deb
and the .tar.gz with CPack, unpacks them into temporary roots (dpkg-deb -x,
nothing is installed on this machine) and runs the unpacked game from
another working directory with a private home.

    test_deb.py SOURCE_DIR PACKAGE_BUILD_DIR
"""

import csv
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import BANNER, LOG_NAME, GameProcess, Xvfb, xdotool  # noqa: E402

PACKAGE_BUILD_DIR = sys.argv.pop(2)
SOURCE_DIR = sys.argv.pop(1)

RUNTIME_PACKAGES = ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libfontconfig1"]
# Relative to the installation prefix.
LAYOUT = [
    "bin/hwirodam",
    "share/hwirodam/assets/fonts/malgun.ttf",
    "share/doc/hwirodam/korean-font.copyright",
    "share/doc/hwirodam/builtin-font.copyright",
    "share/applications/hwirodam.desktop",
    "share/icons/hicolor/scalable/apps/hwirodam.svg",
    "share/icons/hicolor/48x48/apps/hwirodam.png",
    "share/icons/hicolor/128x128/apps/hwirodam.png",
    "share/icons/hicolor/256x256/apps/hwirodam.png",
]


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(hwirodam VERSION ([0-9.]+)", f.read()).group(1)


def build_packages():
    """Configures (once), builds and packages the optimised tree; returns the
    paths of the .deb and the .tar.gz."""
    build = PACKAGE_BUILD_DIR
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DHWIRODAM_BUILD_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("JOBS") or str(len(os.sched_getaffinity(0)))
    subprocess.run(["cmake", "--build", build, "-j", jobs], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(build, "packages")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                   check=True, stdout=subprocess.DEVNULL)
    files = os.listdir(out)
    debs = [f for f in files if f.endswith(".deb")]
    tars = [f for f in files if f.endswith(".tar.gz")]
    assert len(debs) == 1 and len(tars) == 1, files
    return os.path.join(out, debs[0]), os.path.join(out, tars[0])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    assert lines[0] == "[Desktop Entry]", lines[:1]
    for line in lines[1:]:
        key, _, value = line.partition("=")
        entry[key] = value
    return entry


def game_env(home, **extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("SDL_", "XDG_", "ASAN_", "UBSAN_"))}
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env["SDL_AUDIODRIVER"] = "dummy"
    env.update(extra)
    return env


def open_files(pid):
    fd_dir = f"/proc/{pid}/fd"
    out = []
    for fd in os.listdir(fd_dir):
        try:
            out.append(os.readlink(os.path.join(fd_dir, fd)))
        except OSError:
            pass
    return out


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb, cls.tgz = build_packages()
        cls.tmp = tempfile.TemporaryDirectory(prefix="hwirodam-package-")
        cls.deb_root = os.path.join(cls.tmp.name, "deb-root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.deb_root], check=True)
        cls.deb_prefix = os.path.join(cls.deb_root, "usr")
        tgz_root = os.path.join(cls.tmp.name, "tgz-root")
        with tarfile.open(cls.tgz) as t:
            if hasattr(tarfile, "data_filter"):
                t.extractall(tgz_root, filter="data")
            else:
                t.extractall(tgz_root)
        (top,) = os.listdir(tgz_root)
        cls.tgz_prefix = os.path.join(tgz_root, top)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.home = tempfile.mkdtemp(dir=self.tmp.name, prefix="home-")
        self.cwd = tempfile.mkdtemp(dir=self.tmp.name, prefix="elsewhere-")

    def user_log(self):
        return os.path.join(self.home, ".local", "share", "hwirodam", "session_logs", LOG_NAME)

    def block_data_dir(self, prefix):
        # Root may write anywhere; a regular file where the log directory
        # would go is what stops it.
        blocker = os.path.join(prefix, "share", "hwirodam", "session_logs")
        if not os.path.exists(blocker):
            open(blocker, "w").close()
        return blocker

    def test_control_fields(self):
        def field(name):
            return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                                  text=True, check=True).stdout.strip()
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.assertEqual(field("Package"), "hwirodam")
        self.assertEqual(field("Version"), project_version())
        self.assertEqual(field("Architecture"), arch)
        self.assertEqual(field("Section"), "games")
        self.assertRegex(field("Maintainer"), r"^.+ <[^<>@\s]+@[^<>@\s]+>$")
        depends = {re.split(r"[\s(]", d.strip())[0] for d in field("Depends").split(",")}
        for package in RUNTIME_PACKAGES:
            self.assertIn(package, depends)

    def test_layout(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        deb_files = {line.split()[-1].removeprefix("./usr/") for line in listing.splitlines()}
        with tarfile.open(self.tgz) as t:
            tgz_files = {n.split("/", 1)[1] for n in t.getnames() if "/" in n}
        for path in LAYOUT:
            self.assertIn(path, deb_files)
            self.assertIn(path, tgz_files)
        self.assertTrue(os.access(os.path.join(self.deb_prefix, "bin", "hwirodam"), os.X_OK))

        with open(os.path.join(SOURCE_DIR, "spaced_retrieval", "assets", "fonts", "malgun.ttf"),
                  "rb") as f:
            font = f.read()
        with open(os.path.join(self.deb_prefix, "share", "hwirodam", "assets", "fonts",
                               "malgun.ttf"), "rb") as f:
            self.assertEqual(f.read(), font)
        for name in ("korean-font.copyright", "builtin-font.copyright"):
            with open(os.path.join(self.deb_prefix, "share", "doc", "hwirodam", name),
                      encoding="utf-8") as f:
                self.assertIn("License", f.read())

        entry = desktop_entry(os.path.join(self.deb_prefix, "share", "applications",
                                           "hwirodam.desktop"))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "휘로담")
        self.assertEqual(entry["Exec"], "hwirodam")
        self.assertEqual(entry["Icon"], "hwirodam")
        self.assertEqual(entry["Terminal"], "false")
        self.assertIn("Game", entry["Categories"].split(";"))

        icons = os.path.join(self.deb_prefix, "share", "icons", "hicolor")
        for size in (48, 128, 256):
            self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}", "apps",
                                                   "hwirodam.png")), (size, size))
        svg = ET.parse(os.path.join(icons, "scalable", "apps", "hwirodam.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_starts_from_anywhere_and_ends_on_sigterm(self):
        for name, prefix in (("deb", self.deb_prefix), ("tar.gz", self.tgz_prefix)):
            with self.subTest(package=name):
                blocker = self.block_data_dir(prefix)
                exe = os.path.join(prefix, "bin", "hwirodam")
                with GameProcess([exe], cwd=self.cwd,
                                 env=game_env(self.home, SDL_VIDEODRIVER="dummy")) as game:
                    # The renderer's fonts are open once the game is built.
                    font = os.path.join(prefix, "share", "hwirodam", "assets", "fonts",
                                        "malgun.ttf")
                    wait_for(lambda: os.path.realpath(font) in open_files(game.pid), 60,
                             "the installed font to be opened")
                    out, err = game.terminate()
                self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
                self.assertEqual(out.decode().splitlines(), BANNER)
                self.assertEqual(err, b"")
                # No game was started, so no session row anywhere.
                self.assertFalse(os.path.exists(self.user_log()))
                self.assertEqual(os.path.getsize(blocker), 0)
                self.assertEqual(os.listdir(self.cwd), [])

    def test_session_row_goes_to_user_data_dir(self):
        blocker = self.block_data_dir(self.deb_prefix)
        exe = os.path.join(self.deb_prefix, "bin", "hwirodam")
        with Xvfb() as x:
            with GameProcess([exe], cwd=self.cwd,
                             env=game_env(self.home, DISPLAY=x.display)) as game:
                window = xdotool(x.display, "search", "--sync", "--classname",
                                 "hwirodam").splitlines()[0]
                xdotool(x.display, "windowfocus", "--sync", window)
                time.sleep(1.0)
                # Start, pass the study screen, answer the first question; each
                # screen stands 0.5 s before it takes a press.
                xdotool(x.display, "key", "--delay", "800", "Return", "space", "Return")
                time.sleep(1.0)
                out, err = game.terminate()
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.assertEqual(os.path.getsize(blocker), 0)
        self.assertEqual(os.listdir(self.cwd), [])
        with open(self.user_log(), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(len(rows), 2, rows)
        row = dict(zip(rows[0], rows[1]))
        self.assertEqual(row["game"], "velnor_33_spaced_retrieval")
        self.assertEqual(row["status"], "stopped")
        self.assertEqual(int(row["correct_actions"]) + int(row["wrong_actions"]), 1)
        self.assertEqual(row["score"], row["correct_actions"])


if __name__ == "__main__":
    unittest.main()
