#!/usr/bin/env python3
"""The recipes in HACKING.md name the places a change must touch, one step
a line: "- `FILE`: `NAME`, `NAME` — what to do". Each FILE must exist and
hold each NAME as a word, so a renamed file or name fails here instead of
leaving the recipe untrue.

    recipes.py SOURCE
"""
import os
import re
import sys

HACKING = "HACKING.md"
SECTION = "## Adding a screen, a setting or a text"
STEP = re.compile(r"^- `([^`]+)`: (.*)$")
NAME = re.compile(r"`([^`]+)`")


def steps(text):
    start = text.find(SECTION)
    if start < 0:
        return None
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    found = []
    for number, line in enumerate(section.split("\n")):
        m = STEP.match(line)
        if not m:
            continue
        path, rest = m.groups()
        names = NAME.findall(rest.split(" — ")[0])
        line_no = text.count("\n", 0, start) + number + 1
        found.append((line_no, path, names))
    return found


def problems(source):
    with open(os.path.join(source, HACKING), encoding="utf-8") as f:
        text = f.read()
    found_steps = steps(text)
    if found_steps is None:
        return [f"{HACKING}: no section {SECTION!r}"]
    if not found_steps:
        return [f"{HACKING}: the recipes name no file"]
    found = []
    for line, path, names in found_steps:
        where = os.path.join(source, path)
        if not os.path.isfile(where):
            found.append(f"{HACKING}:{line}: {path} does not exist")
            continue
        with open(where, encoding="utf-8") as f:
            body = f.read()
        for name in names:
            if not re.search(r"(?<![\w$])" + re.escape(name) + r"(?![\w$])", body):
                found.append(f"{HACKING}:{line}: {path} has no {name}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(os.path.realpath(sys.argv[1]))
    for p in found:
        print(p)
    print(f"recipes: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
