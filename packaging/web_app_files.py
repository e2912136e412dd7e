#!/usr/bin/env python3
"""Finishes a browser build so that it installs like an app and plays offline:
the icons the web app manifest names, drawn from hwirodam.svg, and
build-id.js, which gives the service worker the build's id (a hash of every
file of the build) and the list of files it keeps for playing offline.

    web_app_files.py WEB_DIR

Run it after everything else has been put into WEB_DIR. It writes only what
changed, so a second run leaves the files (and their times) alone.
"""

import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import render_icon  # noqa: E402  (beside this file)

ICON_SIZES = (192, 512)
BUILD_ID_FILE = "build-id.js"
# The worker itself and its id are the browser's to fetch; compressed copies
# are the server's business.
NOT_KEPT = {"sw.js", BUILD_ID_FILE}
SKIPPED_SUFFIXES = (".gz", ".br")
# Kept once fetched, not fetched ahead: the fuller font the page loads only
# for a family fact with a syllable the packed subset lacks.
ON_DEMAND = {"fonts/hangul.ttf"}


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def make_icons(web_dir):
    source = os.path.join(HERE, "hwirodam.svg")
    newest_input = max(os.path.getmtime(source), os.path.getmtime(render_icon.__file__))
    for size in ICON_SIZES:
        target = os.path.join(web_dir, "icons", "hwirodam-%d.png" % size)
        if os.path.exists(target) and os.path.getmtime(target) >= newest_input:
            continue
        write_if_changed(target, render_icon.png(size, render_icon.render(source, size)))


def build_files(web_dir):
    files = []
    for folder, dirs, names in os.walk(web_dir):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(names):
            if name.startswith(".") or name.endswith(SKIPPED_SUFFIXES) or name.endswith(".tmp"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), web_dir).replace(os.sep, "/")
            if rel != BUILD_ID_FILE:
                files.append(rel)
    return sorted(files)


def build_id(web_dir, files):
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode("utf-8") + b"\0")
        with open(os.path.join(web_dir, rel), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()[:16]


def main(argv):
    if len(argv) != 2 or not os.path.isfile(os.path.join(argv[1], "index.html")):
        sys.stderr.write("usage: web_app_files.py WEB_DIR (a built browser version with its index.html)\n")
        return 2
    web_dir = argv[1]
    make_icons(web_dir)
    files = build_files(web_dir)
    build = {
        "id": build_id(web_dir, files),
        "files": [f for f in files if f not in NOT_KEPT and f not in ON_DEMAND],
        "onDemand": [f for f in files if f in ON_DEMAND],
    }
    text = ("// This build's id and the files the service worker keeps; written by\n"
            "// packaging/web_app_files.py when the build is made.\n"
            "self.HWIRODAM_BUILD = %s;\n" % json.dumps(build, ensure_ascii=True))
    write_if_changed(os.path.join(web_dir, BUILD_ID_FILE), text.encode("ascii"))
    print("web_app_files: build %s, %d files kept for offline play" % (build["id"], len(build["files"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
