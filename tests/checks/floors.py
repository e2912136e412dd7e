#!/usr/bin/env python3
"""The floors of the house, checked on the #include lines of the game's own
sources: a file may include what stands on its own floor or below, never
above; `levels`, `language` and `constants` include no SDL at all; only the
browser floor talks to Emscripten. The page's modules stand on floors of
their own, one folder of `web/js/` each, checked the same way on their
`import` lines. Every source file needs a floor here, so a new module is
placed on purpose.

    floors.py SOURCE
"""
import os
import re
import sys

# Module name (file name without extension, or a prefix ending in "_*") to
# floor: 1 family-shared, 2 content, 3 presentation, 4 engine, 5 browser.
FLOORS = {
    "shared/*": 1,
    "spaced_retrieval/levels": 2,
    "spaced_retrieval/language": 2,
    "spaced_retrieval/constants": 2,
    "spaced_retrieval/ui": 3,
    "spaced_retrieval/ui_font": 3,
    "spaced_retrieval/platform_utils": 3,
    "spaced_retrieval/platform_paths_*": 3,
    "spaced_retrieval/system_font_*": 3,
    "spaced_retrieval/platform_exit*": 3,
    "spaced_retrieval/choice_engine*": 4,
    "spaced_retrieval/play_screen*": 4,
    "spaced_retrieval/game": 4,
    "spaced_retrieval/test_faults*": 4,
    "spaced_retrieval/host_page": 5,
    "spaced_retrieval/web_dom_overlay*": 5,
    "spaced_retrieval/web_session*": 5,
    # The browser entry lives beside the native one.
    "spaced_retrieval/main": 5,
}
NO_SDL = {"spaced_retrieval/levels", "spaced_retrieval/language", "spaced_retrieval/constants"}
BROWSER = 5
DIRS = ("shared", "spaced_retrieval")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# The page's floors, one folder of web/js each: what every part shares, the
# session log, what is drawn and said, the application around them. page.js
# wires them all together.
PAGE_FLOORS = {
    "web/js/base": 1,
    "web/js/log": 2,
    "web/js/view": 3,
    "web/js/app": 4,
    "web/page.js": 5,
}
PAGE_DIR = "web/js"
# Static imports and re-exports (their specifier after `from`, possibly over
# several lines), bare imports, and dynamic ones.
IMPORT = re.compile(
    r"""(?:^[ \t]*(?:import|export)\b[^;'"]*?\bfrom\s*|^[ \t]*import\s*|\bimport\s*\(\s*)(['"])([^'"]+)\1""",
    re.M)


def floor_of(module):
    for pattern, floor in FLOORS.items():
        if pattern.endswith("*") and module.startswith(pattern[:-1]):
            return floor
        if module == pattern:
            return floor
    return None


def page_floor_of(rel):
    if rel in PAGE_FLOORS:
        return PAGE_FLOORS[rel]
    return PAGE_FLOORS.get(os.path.dirname(rel))


def page_problems(source):
    if not os.path.isdir(os.path.join(source, PAGE_DIR)):
        return []
    modules = ["web/page.js"] if os.path.isfile(os.path.join(source, "web/page.js")) else []
    for folder, dirs, names in os.walk(os.path.join(source, PAGE_DIR)):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(".js"):
                modules.append(os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/"))
    found = []
    for path in modules:
        floor = page_floor_of(path)
        if floor is None:
            found.append(f"{path}: no floor; put it in a folder that has one in tests/checks/floors.py")
            continue
        with open(os.path.join(source, path), encoding="utf-8") as f:
            text = f.read()
        for m in IMPORT.finditer(text):
            spec = m.group(2)
            if not spec.startswith("."):
                continue
            line = text.count("\n", 0, m.start()) + 1
            target = os.path.normpath(os.path.join(os.path.dirname(path), spec)).replace(os.sep, "/")
            target_floor = page_floor_of(target)
            where = f"{path}:{line}: import '{spec}'"
            if target_floor is None:
                found.append(f"{where}: {target} has no floor")
            elif target_floor > floor:
                found.append(f"{where}: page floor {floor} imports page floor {target_floor}")
    return found


def problems(source):
    found = page_problems(source)
    for d in DIRS:
        for name in sorted(os.listdir(os.path.join(source, d))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{d}/{name}"
            module = os.path.splitext(path)[0]
            floor = floor_of(module)
            if floor is None:
                found.append(f"{path}: no floor; give its module one in tests/checks/floors.py")
                continue
            with open(os.path.join(source, path), encoding="utf-8") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                kind, header = m.groups()
                where = f"{path}:{line}: #include {kind}{header}{'>' if kind == '<' else kind}"
                if kind == "<":
                    base = header.split("/")[0]
                    if module in NO_SDL and base.startswith("SDL"):
                        found.append(f"{where}: content uses no SDL")
                    if floor < BROWSER and base.startswith("emscripten"):
                        found.append(f"{where}: only the browser floor talks to JavaScript")
                    continue
                target = os.path.normpath(os.path.join(d, header))
                if not os.path.exists(os.path.join(source, target)):
                    continue
                target_floor = floor_of(os.path.splitext(target)[0])
                if target_floor is not None and target_floor > floor:
                    found.append(f"{where}: floor {floor} includes floor {target_floor}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(os.path.realpath(sys.argv[1]))
    for p in found:
        print(p)
    print(f"floors: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
