#!/usr/bin/env python3
"""What a distribution checks before it takes the packages: lintian on the
.deb, desktop-file-validate on the desktop entry, the manual pages through
man's own warnings, the copyright file against LICENSE, and no path of the
build machine inside the program.

    test_lint.py SOURCE_DIR PACKAGE_BUILD_DIR
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from package_files import LOG_NAME, extract_tgz, packages

PACKAGE_BUILD_DIR = os.path.abspath(sys.argv.pop(2))
SOURCE_DIR = os.path.abspath(sys.argv.pop(1))


def lintian(deb):
    """lintian's tags of DEB as (severity letter, line) pairs, and its status."""
    done = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                           "--tag-display-limit", "0", deb],
                          capture_output=True, text=True)
    tags = [(line[0], line) for line in done.stdout.splitlines() if line[1:3] == ": "]
    return done.returncode, tags, done.stdout + done.stderr


def dep5_paragraphs(text):
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields = {}
        key = None
        for line in block.splitlines():
            if line.startswith((" ", "\t")):
                fields[key] += "\n" + line[1:]
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def dep5_text(value):
    """A field's continuation lines as plain text: " ." lines are blank lines."""
    lines = value.split("\n")[1:]
    return "\n".join("" if line == "." else line for line in lines)


class LintTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb, cls.tgz = packages(PACKAGE_BUILD_DIR)
        cls.tmp = tempfile.TemporaryDirectory(prefix="hwirodam-lint-")
        cls.deb_root = os.path.join(cls.tmp.name, "deb")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.deb_root], check=True)
        cls.tgz_top = extract_tgz(cls.tgz, os.path.join(cls.tmp.name, "tgz"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_lintian_finds_no_error_or_warning(self):
        status, tags, output = lintian(self.deb)
        self.assertEqual(status, 0, output)
        self.assertEqual([line for severity, line in tags if severity in "EW"], [], output)

    def test_lintian_here_does_catch_a_fault(self):
        # The same package without its copyright file: the check above only
        # means something if lintian, run this way, objects to that.
        work = os.path.join(self.tmp.name, "broken")
        subprocess.run(["dpkg-deb", "-R", self.deb, work], check=True)
        os.remove(os.path.join(work, "usr", "share", "doc", "hwirodam", "copyright"))
        broken = os.path.join(self.tmp.name, "broken.deb")
        subprocess.run(["fakeroot", "dpkg-deb", "-b", work, broken], check=True,
                       stdout=subprocess.DEVNULL)
        _, tags, output = lintian(broken)
        self.assertIn(("E", "E: hwirodam: no-copyright-file"), tags, output)

    def test_desktop_entry_validates(self):
        for name, root in (("deb", os.path.join(self.deb_root, "usr")),
                           ("tar.gz", self.tgz_top)):
            with self.subTest(package=name):
                entry = os.path.join(root, "share", "applications", "hwirodam.desktop")
                done = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                      text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(done.stdout + done.stderr, "")

    def test_manual_pages_render_without_warnings(self):
        man = os.path.join(self.deb_root, "usr", "share", "man")
        pages = [os.path.join(man, "man6", "hwirodam.6.gz"),
                 os.path.join(man, "ko", "man6", "hwirodam.6.gz")]
        for page in pages:
            # A terminal's width, and lintian's wide one.
            for width in ("80", "150"):
                with self.subTest(page=os.path.relpath(page, man), width=width):
                    env = {**os.environ, "MANWIDTH": width, "MANROFFSEQ": "",
                           "LC_ALL": "C.UTF-8"}
                    done = subprocess.run(
                        ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                        capture_output=True, text=True, env=env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, "")
            with gzip.open(page, "rt", encoding="utf-8") as f:
                source = f.read()
            with self.subTest(page=os.path.relpath(page, man), part="FILES"):
                # The FILES section names the places the program really uses.
                self.assertIn("$XDG_DATA_HOME/hwirodam/session_logs/", source)
                self.assertIn(LOG_NAME, source)
                self.assertIn("~/.local/share/hwirodam/", source)
                self.assertIn("/usr/games/hwirodam", source)
                self.assertIn("/usr/share/doc/hwirodam/RESEARCH_BASIS.md", source)

    def test_copyright_carries_the_licence(self):
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        with open(os.path.join(self.deb_root, "usr", "share", "doc", "hwirodam", "copyright"),
                  encoding="utf-8") as f:
            paragraphs = dep5_paragraphs(f.read())
        header, body = paragraphs[0], paragraphs[1:]
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in body if "Files" in p]
        licences = {p["License"].split("\n")[0]: dep5_text(p["License"])
                    for p in body if "Files" not in p}
        self.assertEqual(files[0]["Files"], "*")
        self.assertEqual(files[0]["License"], "Expat")
        for paragraph in files:
            with self.subTest(files=paragraph["Files"]):
                self.assertIn(paragraph["License"], licences)
        expat = licences["Expat"]
        self.assertTrue(expat.startswith("Permission is hereby granted"), expat)
        # Word for word LICENSE's permission notice and disclaimer.
        self.assertEqual(" ".join(expat.split()),
                         " ".join(licence[licence.index("Permission is hereby"):].split()))
        self.assertIn("휘로담 developers", files[0]["Copyright"])
        with open(os.path.join(self.tgz_top, "LICENSE"), encoding="utf-8") as f:
            self.assertEqual(f.read(), licence)

    def test_no_build_machine_path_in_the_program(self):
        # The compiler may store a long path in 16-byte pieces, so the first
        # piece is what is looked for.
        dirs = {SOURCE_DIR, os.path.realpath(SOURCE_DIR), PACKAGE_BUILD_DIR,
                os.path.realpath(PACKAGE_BUILD_DIR)}
        needles = {(d.rstrip("/") + "/")[:16].encode() for d in dirs}
        for name, exe in (("deb", os.path.join(self.deb_root, "usr", "games", "hwirodam")),
                          ("tar.gz", os.path.join(self.tgz_top, "bin", "hwirodam"))):
            with open(exe, "rb") as f:
                program = f.read()
            for needle in sorted(needles):
                with self.subTest(package=name, path=needle.decode()):
                    self.assertNotIn(needle, program)


if __name__ == "__main__":
    shutil.which("lintian") or sys.exit("lintian is missing: run scripts/install-deps test")
    unittest.main()
