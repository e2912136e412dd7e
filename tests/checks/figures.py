#!/usr/bin/env python3
"""README's table of the benchmarks' figures against the benches' own record.

The benches (`make bench`, `make bench-web`) write each figure they print
with its target and verdict to bench/figures.json, and then this table into
README.md. The check fails when README's table differs from the record, so
a figure written by hand, or left from an older run, shows up.

    figures.py SOURCE            (check)
    figures.py --write SOURCE    (README's table made anew from the record)
"""
import json
import os
import sys

BEGIN = "<!-- the benchmarks' figures, made by tests/checks/figures.py: begin -->"
END = "<!-- the benchmarks' figures, made by tests/checks/figures.py: end -->"
RECORD = os.path.join("bench", "figures.json")


def table(record):
    lines = [
        f"Measured on {record.get('machine', 'this machine')}, each figure a ratio or "
        "a count of one run (`make bench` and `make bench-web` write them):",
        "",
        "| Bench | Figure | Measured | Target | |",
        "|---|---|---|---|---|",
    ]
    for bench in sorted(record.get("benches", {})):
        for f in record["benches"][bench]:
            name = str(f["name"]).replace("|", "\\|")
            mark = "met" if f["ok"] else "**not met**"
            lines.append(f"| `{bench}` | {name} | {f['value']} | {f['target']} | {mark} |")
    return "\n".join(lines)


def read(source):
    with open(os.path.join(source, RECORD), encoding="utf-8") as f:
        record = json.load(f)
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return record, readme


def split(readme):
    if BEGIN not in readme or END not in readme:
        return None
    head, rest = readme.split(BEGIN, 1)
    body, tail = rest.split(END, 1)
    return head, body.strip("\n"), tail


def problems(source):
    try:
        record, readme = read(source)
    except (OSError, ValueError) as e:
        return [f"cannot read the figures: {e}"]
    parts = split(readme)
    if parts is None:
        return [f"README.md lacks the figures' markers ({BEGIN})"]
    if parts[1] != table(record):
        return ["README.md's figures differ from bench/figures.json: "
                "tests/checks/figures.py --write . writes them anew (the benches do so themselves)"]
    return []


def write(source):
    record, readme = read(source)
    parts = split(readme)
    if parts is None:
        print(f"README.md lacks the figures' markers ({BEGIN})", file=sys.stderr)
        return 1
    head, _, tail = parts
    with open(os.path.join(source, "README.md"), "w", encoding="utf-8") as f:
        f.write(f"{head}{BEGIN}\n{table(record)}\n{END}{tail}")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        return write(os.path.realpath(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(os.path.realpath(sys.argv[1]))
    for p in found:
        print(p, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
