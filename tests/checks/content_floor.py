#!/usr/bin/env python3
"""The content floor compiled as the build compiles it: a small file is put
through the exact compile command of spaced_retrieval/levels.cpp from the
build tree's compile_commands.json. Content headers must compile; SDL, and
anything that brings SDL along, must not. The same SDL include through the
command of shared/font.cpp must compile, so a failure above means the floor
and not a broken probe.

    content_floor.py SOURCE BUILD
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# (name, unit whose flags are used, probe text, compiles?)
CASES = [
    ("content headers", "spaced_retrieval/levels.cpp",
     '#include "levels.h"\n#include "language.h"\n#include "constants.h"\n#include "types.h"\n'
     '#include "family/family_facts.h"\n#include "family/caregiver_pin.h"\n'
     '#include "family/family_store.h"\n#include "settings/player_settings.h"\n'
     '#include "settings/resume_point.h"\n#include "records/answer_summary.h"\n'
     '#include "family/family_schedule.h"\n#include "family/training_store.h"\n', True),
    ("SDL itself", "spaced_retrieval/levels.cpp", "#include <SDL.h>\n", False),
    ("SDL_ttf", "spaced_retrieval/levels.cpp", "#include <SDL_ttf.h>\n", False),
    ("a floor-1 drawing header", "spaced_retrieval/levels.cpp", '#include "../shared/font.h"\n', False),
    ("the renderer", "spaced_retrieval/levels.cpp", '#include "ui.h"\n', False),
    ("SDL on floor 1 (control)", "shared/font.cpp", "#include <SDL.h>\n", True),
]
MISSING_SDL = re.compile(r"SDL[\w]*\.h.*(No such file|file not found)")


def command_for(source, build, unit):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            if path == os.path.join(source, unit):
                args = entry.get("arguments") or shlex.split(entry["command"])
                return entry["directory"], args, path
    raise SystemExit(f"content_floor: {unit} is not in {build}/compile_commands.json")


def probe_command(directory, args, unit_path, probe, out):
    """The unit's command with the probe for the unit, the object into the
    temporary folder and no dependency file written over the build's."""
    result = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        if not arg.startswith("-") and os.path.realpath(os.path.join(directory, arg)) == unit_path:
            result.append(probe)
            continue
        result.append(arg)
    if probe not in result:
        raise SystemExit(f"content_floor: cannot find the source in {args}")
    return result + ["-o", out]


def main():
    source, build = (os.path.realpath(p) for p in sys.argv[1:3])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for i, (name, unit, text, compiles) in enumerate(CASES):
            probe = os.path.join(tmp, f"probe_{i}.cpp")
            with open(probe, "w", encoding="utf-8") as f:
                f.write(text + "int hwirodam_probe() { return 0; }\n")
            directory, args, unit_path = command_for(source, build, unit)
            cmd = probe_command(directory, args, unit_path, probe, os.path.join(tmp, f"probe_{i}.o"))
            proc = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
            ok = proc.returncode == 0
            verdict = "compiles" if ok else "does not compile"
            print(f"{name} with the flags of {unit}: {verdict}")
            if ok != compiles:
                failures.append(f"{name}: expected it to {'compile' if compiles else 'fail'}\n"
                                f"{proc.stderr}")
            elif not compiles and not MISSING_SDL.search(proc.stderr):
                failures.append(f"{name}: failed, but not for want of SDL:\n{proc.stderr}")
    for f in failures:
        print("content_floor: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
