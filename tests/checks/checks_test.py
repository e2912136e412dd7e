#!/usr/bin/env python3
"""The checkers themselves, on small trees made for each case: each must
fail on the fault it exists for and pass the same tree without it. The tier
table is tried on a copy of the project with a test added where no tier
reaches it.

    checks_test.py --clang-format PROGRAM --clang-tidy PROGRAM
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.realpath(os.path.join(HERE, "..", ".."))
TOOLS = {}


def run(script, *args):
    return subprocess.run([sys.executable, os.path.join(HERE, script), *args],
                          capture_output=True, text=True)


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class Floors(unittest.TestCase):
    # (file, text, the problem expected, or None for a clean tree)
    CASES = [
        ("spaced_retrieval/levels.cpp", '#include "levels.h"\n#include <vector>\n', None),
        ("spaced_retrieval/levels.cpp", "#include <SDL.h>\n", "content uses no SDL"),
        ("spaced_retrieval/language.h", "#include <SDL2/SDL_ttf.h>\n", "content uses no SDL"),
        ("spaced_retrieval/constants.h", '#include "ui.h"\n', "floor 2 includes floor 3"),
        ("spaced_retrieval/levels.cpp", '#include "../shared/types.h"\n', None),
        ("shared/keyboard_nav.cpp", '#include "../spaced_retrieval/levels.h"\n',
         "floor 1 includes floor 2"),
        ("spaced_retrieval/ui.cpp", '#include "choice_engine.h"\n', "floor 3 includes floor 4"),
        ("spaced_retrieval/choice_engine.cpp", '#include "web_dom_overlay.h"\n',
         "floor 4 includes floor 5"),
        ("spaced_retrieval/ui.cpp", "#include <emscripten.h>\n", "only the browser floor"),
        ("spaced_retrieval/browser/host_page.cpp", "#include <emscripten.h>\n", None),
        ("spaced_retrieval/web_dom_overlay.cpp", '#include "choice_engine.h"\n', None),
        ("spaced_retrieval/new_module.cpp", "", "no floor"),
    ]

    def test_cases(self):
        for rel, text, expected in self.CASES:
            with self.subTest(file=rel, text=text), tempfile.TemporaryDirectory() as tmp:
                for f in ["shared/types.h", "spaced_retrieval/levels.h", "spaced_retrieval/ui.h",
                          "spaced_retrieval/choice_engine.h",
                          "spaced_retrieval/web_dom_overlay.h"]:
                    write(tmp, f, "#pragma once\n")
                write(tmp, rel, text)
                proc = run("floors.py", tmp)
                if expected is None:
                    self.assertEqual(proc.returncode, 0, proc.stdout)
                else:
                    self.assertEqual(proc.returncode, 1, proc.stdout)
                    self.assertIn(f"{rel}:1: " if text else f"{rel}: ", proc.stdout)
                    self.assertIn(expected, proc.stdout)


class PageFloors(unittest.TestCase):
    # (file, text, the problem expected, or None for a clean tree)
    CASES = [
        ("web/js/view/overlay.js", "import { page } from '../base/shell.js';\n", None),
        ("web/js/log/log-store.js", "import { onDraw } from '../view/overlay.js';\n",
         "page floor 2 imports page floor 3"),
        ("web/js/log/log-store.js", "import {\n  a,\n  b,\n} from '../app/loader.js';\n",
         "page floor 2 imports page floor 4"),
        ("web/js/base/shell.js", "export { x } from '../log/sessions.js';\n",
         "page floor 1 imports page floor 2"),
        ("web/js/base/shell.js", "const m = await import('../view/overlay.js');\n",
         "page floor 1 imports page floor 3"),
        ("web/js/view/overlay.js", "import { x } from '../../page.js';\n",
         "page floor 3 imports page floor 5"),
        ("web/js/view/overlay.js", "import { x } from '../extra/thing.js';\n", "has no floor"),
        ("web/js/stray.js", "", "no floor"),
        ("web/page.js", "import { startGame } from './js/app/loader.js';\n", None),
    ]

    def test_cases(self):
        for rel, text, expected in self.CASES:
            with self.subTest(file=rel, text=text), tempfile.TemporaryDirectory() as tmp:
                for d in ("shared", "spaced_retrieval"):
                    os.makedirs(os.path.join(tmp, d))
                for f in ["web/js/base/shell.js", "web/js/log/sessions.js", "web/js/view/overlay.js",
                          "web/js/app/loader.js", "web/page.js"]:
                    write(tmp, f, "export const x = 1;\n")
                write(tmp, rel, text)
                proc = run("floors.py", tmp)
                if expected is None:
                    self.assertEqual(proc.returncode, 0, proc.stdout)
                else:
                    self.assertEqual(proc.returncode, 1, proc.stdout)
                    self.assertIn(f"{rel}:1: " if text else f"{rel}: ", proc.stdout)
                    self.assertIn(expected, proc.stdout)


class HackingTable(unittest.TestCase):
    """HACKING.md's floor tables are the check's: written by it, and any
    difference (an edited row, a page module added without a word) fails."""

    def tree(self, tmp):
        for d in ("shared", "spaced_retrieval"):
            os.makedirs(os.path.join(tmp, d))
        write(tmp, "web/js/view/overlay.js", "export const x = 1;\n")
        write(tmp, "HACKING.md", "# Working here\n\n<!-- the floors, made by tests/checks/floors.py: "
              "begin -->\n<!-- the floors, made by tests/checks/floors.py: end -->\n\nMore.\n")
        proc = run("floors.py", "--write-table", tmp)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        with open(os.path.join(tmp, "HACKING.md"), encoding="utf-8") as f:
            return f.read()

    def test_the_written_table_passes_and_the_text_around_it_stays(self):
        with tempfile.TemporaryDirectory() as tmp:
            text = self.tree(tmp)
            self.assertIn("| 3 `web/js/view` |", text)
            self.assertIn("`overlay` |", text)
            self.assertTrue(text.startswith("# Working here\n"))
            self.assertTrue(text.endswith("-->\n\nMore.\n"))
            proc = run("floors.py", tmp)
            self.assertEqual(proc.returncode, 0, proc.stdout)

    def test_a_table_that_differs_fails(self):
        cases = [
            ("a floor's tests edited", lambda t: t.replace("`ui_test`", "`ui_tests`")),
            ("a row dropped", lambda t: "\n".join(l for l in t.split("\n") if "| 2 content |" not in l)),
            ("no markers", lambda t: t.replace("<!-- the floors", "<!-- floors")),
        ]
        for name, change in cases:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as tmp:
                text = self.tree(tmp)
                write(tmp, "HACKING.md", change(text))
                proc = run("floors.py", tmp)
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertIn("HACKING.md: ", proc.stdout)

    def test_a_page_module_added_without_a_word_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.tree(tmp)
            write(tmp, "web/js/view/new-part.js", "export const y = 2;\n")
            proc = run("floors.py", tmp)
            self.assertEqual(proc.returncode, 1, proc.stdout)
            self.assertIn("HACKING.md: its floor table differs", proc.stdout)


class Recipes(unittest.TestCase):
    RECIPE = ("# Working here\n\n## Adding a screen, a setting or a text\n\n**A screen:**\n"
              "- `src/engine.cpp`: `_dispatch`, `draw` — a row and a case.\n"
              "- `web/js/payload.js`: `SCREEN` — which page screen.\n\n## Test tiers\n\n"
              "- `gone.cpp`: `later` — outside the recipes, not checked.\n")

    def test_a_recipe_whose_places_exist_passes_a_renamed_one_fails(self):
        cases = [
            ("every place there", {}, None),
            ("a name renamed", {"src/engine.cpp": "void dispatch() {}\nvoid draw() {}\n"},
             "src/engine.cpp has no _dispatch"),
            ("a name only inside a longer one", {"web/js/payload.js": "export const SCREENS = 1;\n"},
             "web/js/payload.js has no SCREEN"),
            ("a file gone", {"web/js/payload.js": None}, "web/js/payload.js does not exist"),
        ]
        for name, changes, expected in cases:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as tmp:
                write(tmp, "HACKING.md", self.RECIPE)
                files = {"src/engine.cpp": "bool _dispatch() {}\nvoid draw() {}\n",
                         "web/js/payload.js": "export const SCREEN = {};\n"}
                files.update(changes)
                for rel, text in files.items():
                    if text is not None:
                        write(tmp, rel, text)
                proc = run("recipes.py", tmp)
                if expected is None:
                    self.assertEqual(proc.returncode, 0, proc.stdout)
                else:
                    self.assertEqual(proc.returncode, 1, proc.stdout)
                    self.assertIn(expected, proc.stdout)

    def test_recipes_that_name_nothing_fail(self):
        with tempfile.TemporaryDirectory() as tmp:
            write(tmp, "HACKING.md", "# Working here\n\n## Adding a screen, a setting or a text\n\nAsk.\n")
            proc = run("recipes.py", tmp)
            self.assertEqual(proc.returncode, 1, proc.stdout)
            self.assertIn("name no file", proc.stdout)


class Format(unittest.TestCase):
    def test_names_the_misformatted_file_outside_git(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy(os.path.join(SOURCE, ".clang-format"), tmp)
            write(tmp, "good.cpp", "int f(int x) { return x + 1; }\n")
            # Build trees hold generated code nobody formats.
            write(tmp, "build/debug/generated.cpp", "int  g ( ){return 0 ;}\n")
            proc = run("format.py", tmp, "--clang-format", TOOLS["format"])
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
            write(tmp, "src/bad.h", "int  g ( ){return 0 ;}\n")
            proc = run("format.py", tmp, "--clang-format", TOOLS["format"])
            self.assertEqual(proc.returncode, 1, proc.stdout)
            self.assertIn("format: src/bad.h differs", proc.stdout)
            self.assertNotIn("generated.cpp", proc.stdout)


class Tidy(unittest.TestCase):
    def tree(self, tmp, text):
        shutil.copy(os.path.join(SOURCE, ".clang-tidy"), tmp)
        write(tmp, "unit.cpp", text)
        # Generated sources in the build tree are not the project's to tidy.
        write(tmp, "build/gen.cpp", "long g(int a, int b) { return a * b; }\n")
        entries = [{"directory": tmp, "file": os.path.join(tmp, f),
                    "command": f"c++ -std=c++20 -c {os.path.join(tmp, f)}"}
                   for f in ("unit.cpp", "build/gen.cpp")]
        write(tmp, "build/compile_commands.json", json.dumps(entries))
        return run("tidy.py", tmp, os.path.join(tmp, "build"), "--clang-tidy", TOOLS["tidy"],
                   "--jobs", "2")

    def test_a_finding_fails_and_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc = self.tree(tmp, "long f(int a, int b) { return a * b; }\n")
            self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)
            self.assertIn("unit.cpp:1:", proc.stdout)
            self.assertIn("bugprone-implicit-widening-of-multiplication-result", proc.stdout)
            self.assertNotIn("gen.cpp", proc.stdout)

    def test_clean_code_passes(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc = self.tree(tmp, "long f(int a, int b) { return static_cast<long>(a) * b; }\n")
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)

    def test_swappable_runs_of_four_are_reported_pairs_are_not(self):
        cases = [
            ("void f(int x, int y) {}\n", 0),
            ("void f(int count, unsigned char alpha, double scale, float gain) {}\n", 0),
            ("void f(int top, int left, int width, int height) {}\n", 1),
        ]
        for text, rc in cases:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as tmp:
                proc = self.tree(tmp, text)
                self.assertEqual(proc.returncode, rc, proc.stdout + proc.stderr)

    def test_a_file_that_does_not_compile_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc = self.tree(tmp, "#include <no_such_header.h>\n")
            self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)


class Tiers(unittest.TestCase):
    """A copy of the project configured with one test added where the tier
    table does not reach; the configuration must stop and name it."""

    # (file, text appended, test name in the error; None: configures cleanly)
    CASES = [
        ("tests/e2e.cmake", "", None),
        ("tests/stray.cmake", "add_test(NAME stray_check COMMAND true)\n", "stray_check"),
        ("tests/CMakeLists.txt", "add_test(NAME stray_here COMMAND true)\n", "stray_here"),
        ("spaced_retrieval/CMakeLists.txt", "add_test(NAME stray_there COMMAND true)\n",
         "stray_there"),
        ("CMakeLists.txt", "add_test(NAME stray_top COMMAND true)\n", "stray_top"),
    ]

    def test_untiered_tests_stop_the_configuration(self):
        files = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others",
                                "--exclude-standard"],
                               capture_output=True, text=True)
        if files.returncode != 0:
            self.skipTest("not a git checkout")
        for rel, text, name in self.CASES:
            with self.subTest(file=rel), tempfile.TemporaryDirectory() as tmp:
                for f in filter(None, files.stdout.split("\0")):
                    if os.path.isfile(os.path.join(SOURCE, f)):
                        os.makedirs(os.path.dirname(os.path.join(tmp, f)), exist_ok=True)
                        shutil.copy(os.path.join(SOURCE, f), os.path.join(tmp, f))
                with open(os.path.join(tmp, rel), "a", encoding="utf-8") as f:
                    f.write(text)
                proc = subprocess.run(["cmake", "-S", tmp, "-B", os.path.join(tmp, "b"),
                                       "-G", "Ninja", "-DHWIRODAM_BUILD_TESTS=ON"],
                                      capture_output=True, text=True)
                if name is None:
                    self.assertEqual(proc.returncode, 0, proc.stderr[-3000:])
                    continue
                self.assertNotEqual(proc.returncode, 0, proc.stdout[-2000:])
                self.assertIn(name, proc.stderr)
                self.assertRegex(proc.stderr, r"(no tier|without a tier|no tier reaches)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang-format", default=shutil.which("clang-format"))
    parser.add_argument("--clang-tidy", default=shutil.which("clang-tidy"))
    args, rest = parser.parse_known_args()
    TOOLS["format"], TOOLS["tidy"] = args.clang_format, args.clang_tidy
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
