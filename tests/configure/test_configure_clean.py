#!/usr/bin/env python3
"""Configuring writes nothing into the source tree: a copy of the tracked
sources is configured natively (tests on) and for the browser, each into a
build directory outside it, and afterwards the copy holds exactly the files
it held before, unchanged.

    test_configure_clean.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = sys.argv.pop(1)
EMSCRIPTEN_TOOLCHAIN = "/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake"


def wasm_prefix():
    root = os.environ.get("HWIRODAM_WASM_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "hwirodam-wasm")
    prefix = os.path.join(root, "current")
    return prefix if os.path.isfile(os.path.join(prefix, "lib/cmake/SDL2/SDL2Config.cmake")) else None


def snapshot(tree):
    files = {}
    for dirpath, dirnames, filenames in os.walk(tree):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            files[os.path.relpath(path, tree)] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return files


def differences(before, after):
    added = sorted(set(after) - set(before))
    removed = sorted(set(before) - set(after))
    changed = sorted(p for p in set(before) & set(after) if before[p] != after[p])
    return {k: v for k, v in (("added", added), ("removed", removed), ("changed", changed)) if v}


class ConfigureWritesNothingIntoTheSources(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="hwirodam-configure-")
        self.src = os.path.join(self.tmp, "src")
        tracked = subprocess.run(["git", "-C", SOURCE_DIR, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout.decode().split("\0")
        for rel in filter(None, tracked):
            source = os.path.join(SOURCE_DIR, rel)
            if os.path.isfile(source):
                os.makedirs(os.path.dirname(os.path.join(self.src, rel)), exist_ok=True)
                shutil.copy2(source, os.path.join(self.src, rel))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def configure(self, name, *args):
        build = os.path.join(self.tmp, name)
        result = subprocess.run(["cmake", "-S", self.src, "-B", build, "-G", "Ninja", *args],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return build

    def test_native_and_browser_configures_leave_the_sources_as_they_were(self):
        before = snapshot(self.src)
        self.assertIn(os.path.join("spaced_retrieval", "platform_utils.cpp"), before)
        native = self.configure("native", "-DCMAKE_BUILD_TYPE=Debug", "-DHWIRODAM_BUILD_TESTS=ON")
        # The font the game needs lands in the build tree instead.
        self.assertTrue(os.path.isfile(os.path.join(native, "bin", "assets", "fonts", "malgun.ttf")))
        self.assertEqual(differences(before, snapshot(self.src)), {})

        prefix = wasm_prefix()
        if prefix is None or not os.path.isfile(EMSCRIPTEN_TOOLCHAIN):
            self.skipTest("no wasm libraries built yet (scripts/build-wasm-deps)")
        env_args = ["-DCMAKE_TOOLCHAIN_FILE=" + EMSCRIPTEN_TOOLCHAIN, "-DCMAKE_BUILD_TYPE=Release",
                    "-DHWIRODAM_WASM_PREFIX=" + prefix, "-DHWIRODAM_BUILD_TESTS=OFF"]
        os.environ.setdefault("NODE_PATH", "/usr/share/nodejs")
        self.configure("web", *env_args)
        self.assertEqual(differences(before, snapshot(self.src)), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
