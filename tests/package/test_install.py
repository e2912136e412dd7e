#!/usr/bin/env python3
"""The packages as a user gets them. The .deb is installed with dpkg into a
root of its own (its dependencies recorded there as the host has them), played
once, and purged; the .tar.gz is unpacked and played from another working
directory. Each run has a private home, and nothing may be written anywhere
but the per-user data directory.

    test_install.py SOURCE_DIR PACKAGE_BUILD_DIR
"""

import gzip
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from package_files import (BANNER, RUNTIME_PACKAGES, USER_LOG, cache_value, deb_depends,
                           deb_field, deb_paths, extract_tgz, game_env, packages,
                           play_one_answer, project_version, read_rows, start_and_stop, tree)

PACKAGE_BUILD_DIR = os.path.abspath(sys.argv.pop(2))
SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
HAS_RESEARCH_BASIS = os.path.exists(os.path.join(SOURCE_DIR, "RESEARCH_BASIS.md"))

# Both packages, relative to their prefix (/usr and the archive's top).
COMMON = [
    "share/hwirodam/assets/fonts/malgun.ttf",
    "share/applications/hwirodam.desktop",
    "share/icons/hicolor/scalable/apps/hwirodam.svg",
    "share/icons/hicolor/48x48/apps/hwirodam.png",
    "share/icons/hicolor/128x128/apps/hwirodam.png",
    "share/icons/hicolor/256x256/apps/hwirodam.png",
    "share/man/man6/hwirodam.6.gz",
    "share/man/ko/man6/hwirodam.6.gz",
]
DEB_ONLY = [
    "games/hwirodam",
    "share/doc/hwirodam/copyright",
    "share/doc/hwirodam/changelog.Debian.gz",
] + (["share/doc/hwirodam/RESEARCH_BASIS.md"] if HAS_RESEARCH_BASIS else [])
TGZ_ONLY = [
    "bin/hwirodam",
    "README.txt",
    "LICENSE",
    "share/doc/hwirodam/korean-font.copyright",
    "share/doc/hwirodam/builtin-font.copyright",
] + (["RESEARCH_BASIS.md"] if HAS_RESEARCH_BASIS else [])
FONT = "share/hwirodam/assets/fonts/malgun.ttf"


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


def host_status_stanza(package):
    """The host's dpkg record of PACKAGE, as an installed package."""
    fmt = "${Package}\\n${Architecture}\\n${Multi-Arch}\\n${Version}\\n${Maintainer}\\n"
    done = subprocess.run(["dpkg-query", "-W", "-f", fmt, package], capture_output=True,
                          text=True, check=True)
    name, arch, multi_arch, version, maintainer = done.stdout.split("\n")[:5]
    lines = [f"Package: {name}", "Status: install ok installed", f"Maintainer: {maintainer}",
             f"Architecture: {arch}"]
    if multi_arch:
        lines.append(f"Multi-Arch: {multi_arch}")
    lines += [f"Version: {version}", "Description: recorded from the host"]
    return "\n".join(lines) + "\n\n"


class DpkgRoot:
    """An empty root that dpkg installs into, with the given packages recorded
    as installed at the host's versions."""

    def __init__(self, path, installed):
        self.path = path
        admin = os.path.join(path, "var", "lib", "dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        with open(os.path.join(admin, "status"), "w", encoding="utf-8") as f:
            f.writelines(host_status_stanza(p) for p in installed)
        open(os.path.join(admin, "available"), "w").close()
        self.log = path + ".dpkg.log"

    def dpkg(self, *args):
        return subprocess.run(["fakeroot", "dpkg", f"--root={self.path}", f"--log={self.log}",
                               *args], capture_output=True, text=True)

    def files(self):
        return tree(self.path, skip=("var",))


class PackageContents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb, cls.tgz = packages(PACKAGE_BUILD_DIR)
        cls.tmp = tempfile.TemporaryDirectory(prefix="hwirodam-package-")
        cls.deb_root = os.path.join(cls.tmp.name, "deb")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.deb_root], check=True)
        cls.tgz_top = extract_tgz(cls.tgz, os.path.join(cls.tmp.name, "tgz"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_control_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        version = project_version(SOURCE_DIR) + "-1"
        self.assertEqual(deb_field(self.deb, "Package"), "hwirodam")
        self.assertEqual(deb_field(self.deb, "Version"), version)
        self.assertEqual(deb_field(self.deb, "Architecture"), arch)
        self.assertEqual(deb_field(self.deb, "Section"), "games")
        self.assertRegex(deb_field(self.deb, "Maintainer"), r"^.+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>$")
        depends = deb_depends(self.deb)
        for package in ["fonts-nanum"] + RUNTIME_PACKAGES:
            self.assertIn(package, depends)
        with gzip.open(os.path.join(self.deb_root, "usr", "share", "doc", "hwirodam",
                                    "changelog.Debian.gz"), "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith(f"hwirodam ({version}) "))

    def test_layout(self):
        deb_files = deb_paths(self.deb)
        tgz_files = tree(self.tgz_top)
        for path in COMMON + DEB_ONLY:
            self.assertIn("usr/" + path, deb_files)
        for path in COMMON + TGZ_ONLY:
            self.assertIn(path, tgz_files)
        # Debian's games live in /usr/games alone.
        self.assertFalse([p for p in deb_files if p.startswith("usr/bin")])
        for exe in (os.path.join(self.deb_root, "usr", "games", "hwirodam"),
                    os.path.join(self.tgz_top, "bin", "hwirodam")):
            self.assertTrue(os.access(exe, os.X_OK), exe)

        # The archive carries the font the build used; the .deb links to the
        # same file of a package it depends on.
        with open(cache_value(PACKAGE_BUILD_DIR, "HWIRODAM_KOREAN_FONT"), "rb") as f:
            font = f.read()
        tgz_font = os.path.join(self.tgz_top, FONT)
        self.assertFalse(os.path.islink(tgz_font))
        with open(tgz_font, "rb") as f:
            self.assertEqual(f.read(), font)
        deb_font = os.path.join(self.deb_root, "usr", FONT)
        self.assertTrue(os.path.islink(deb_font))
        target = os.readlink(deb_font)
        self.assertFalse(os.path.isabs(target), target)
        on_system = "/" + os.path.relpath(
            os.path.normpath(os.path.join(os.path.dirname(deb_font), target)), self.deb_root)
        with open(on_system, "rb") as f:
            self.assertEqual(f.read(), font)
        owner = subprocess.run(["dpkg-query", "-S", on_system], capture_output=True, text=True,
                               check=True).stdout.split(":")[0]
        self.assertIn(owner, deb_depends(self.deb))

        if HAS_RESEARCH_BASIS:
            with open(os.path.join(SOURCE_DIR, "RESEARCH_BASIS.md"), "rb") as f:
                document = f.read()
            for copy in (os.path.join(self.deb_root, "usr", "share", "doc", "hwirodam",
                                      "RESEARCH_BASIS.md"),
                         os.path.join(self.tgz_top, "RESEARCH_BASIS.md")):
                with open(copy, "rb") as f:
                    self.assertEqual(f.read(), document, copy)
        for name in ("korean-font.copyright", "builtin-font.copyright"):
            with open(os.path.join(self.tgz_top, "share", "doc", "hwirodam", name),
                      encoding="utf-8") as f:
                self.assertIn("License", f.read())

        entry = desktop_entry(os.path.join(self.deb_root, "usr", "share", "applications",
                                           "hwirodam.desktop"))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "휘로담")
        self.assertEqual(entry["Exec"], "hwirodam")
        self.assertEqual(entry["Icon"], "hwirodam")
        self.assertEqual(entry["Terminal"], "false")
        self.assertIn("Game", entry["Categories"].split(";"))

        icons = os.path.join(self.deb_root, "usr", "share", "icons", "hicolor")
        for size in (48, 128, 256):
            self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}", "apps",
                                                   "hwirodam.png")), (size, size))
        svg = ET.parse(os.path.join(icons, "scalable", "apps", "hwirodam.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")


class Installed(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="hwirodam-install-")
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.deb, self.tgz = packages(PACKAGE_BUILD_DIR)
        self.cwd = self.new_dir("elsewhere")

    def new_dir(self, name):
        return tempfile.mkdtemp(dir=self.tmp, prefix=name + "-")

    def check_quiet_start(self, exe, font, env, where):
        status, out, err = start_and_stop(exe, env, self.cwd, font)
        self.assertEqual(status, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.assertEqual(err, b"")
        self.assertEqual(os.listdir(self.cwd), [])
        # No game was started, so no session row.
        self.assertFalse(os.path.exists(where), where)

    def check_one_session(self, exe, env, where, strays):
        """One session; STRAYS lists what the game wrote where it must not."""
        status, out, err = play_one_answer(exe, env, self.cwd)
        self.assertEqual(status, 0, err.decode(errors="replace"))
        self.assertEqual(out.decode().splitlines(), BANNER)
        self.assertEqual(os.listdir(self.cwd), [])
        self.assertEqual(strays(), [], "written outside the per-user data directory")
        self.assertTrue(os.path.exists(where), f"no session log at {where}")
        rows = read_rows(where)
        self.assertEqual(len(rows), 2, rows)
        row = dict(zip(rows[0], rows[1]))
        self.assertEqual(row["game"], "velnor_33_spaced_retrieval")
        self.assertEqual(row["status"], "stopped")
        self.assertEqual(int(row["correct_actions"]) + int(row["wrong_actions"]), 1)
        self.assertEqual(row["score"], row["correct_actions"])

    def test_deb_installs_plays_and_purges_cleanly(self):
        depends = deb_depends(self.deb)
        root = DpkgRoot(os.path.join(self.tmp, "root"), depends)
        # fonts-nanum as recorded: its font file where the host has it.
        link = os.path.join(root.path, "usr", FONT)
        system_font = os.path.normpath(os.path.join(os.path.dirname("/usr/" + FONT),
                                                    self.deb_font_target()))
        os.makedirs(os.path.dirname(root.path + system_font))
        os.symlink(system_font, root.path + system_font)
        before = root.files()

        done = root.dpkg("--install", self.deb)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        installed = root.files()
        self.assertEqual(installed - before, deb_paths(self.deb) - before)

        exe = os.path.join(root.path, "usr", "games", "hwirodam")
        home = self.new_dir("home")
        self.check_quiet_start(exe, system_font, game_env(home),
                               os.path.join(home, ".local", "share", USER_LOG))
        self.assertEqual(root.files(), installed)
        self.assertTrue(os.path.islink(link))

        for case, xdg in (("HOME alone", None), ("XDG_DATA_HOME set", "data")):
            with self.subTest(case=case):
                home = self.new_dir("home")
                data = os.path.join(self.new_dir("xdg"), xdg) if xdg else None
                where = os.path.join(data or os.path.join(home, ".local", "share"), USER_LOG)
                self.check_one_session(exe, game_env(home, data), where,
                                       lambda: sorted(root.files() - installed))

        done = root.dpkg("--purge", "hwirodam")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(sorted(root.files() - before), [], "left behind by the purge")
        self.assertEqual(root.files(), before)

    def deb_font_target(self):
        for line in subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True,
                                   text=True, check=True).stdout.splitlines():
            if line.split(None, 5)[5].startswith("./usr/" + FONT + " -> "):
                return line.split(" -> ")[1]
        raise AssertionError("the .deb has no link for its font")

    def test_unpacked_archive_plays_from_anywhere(self):
        top = extract_tgz(self.tgz, self.new_dir("unpacked"))
        before = tree(top)
        exe = os.path.join(top, "bin", "hwirodam")
        home = self.new_dir("home")
        where = os.path.join(home, ".local", "share", USER_LOG)
        self.check_quiet_start(exe, os.path.realpath(os.path.join(top, FONT)), game_env(home),
                               where)
        self.check_one_session(exe, game_env(home), where, lambda: sorted(tree(top) - before))
        # The archive's README sends the player to that very file.
        with open(os.path.join(top, "README.txt"), encoding="utf-8") as f:
            self.assertIn("~/.local/share/" + USER_LOG, f.read())


if __name__ == "__main__":
    unittest.main()
