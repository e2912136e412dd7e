"""What the package tests share: the packages `make package` made, their
control fields, unpacking, snapshots of a tree, and one real game session
under a private X server."""

import csv
import os
import re
import subprocess
import sys
import tarfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import BANNER, LOG_NAME, GameProcess, Xvfb, xdotool  # noqa: E402,F401

# The libraries the program links, by their Debian runtime packages.
RUNTIME_PACKAGES = ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libfontconfig1"]
# Where a session row goes, relative to the per-user data directory.
USER_LOG = os.path.join("hwirodam", "session_logs", LOG_NAME)


def packages(build):
    """The .deb and the .tar.gz in BUILD/packages."""
    out = os.path.join(build, "packages")
    files = os.listdir(out)
    debs = [f for f in files if f.endswith(".deb")]
    tars = [f for f in files if f.endswith(".tar.gz")]
    assert len(debs) == 1 and len(tars) == 1, files
    return os.path.join(out, debs[0]), os.path.join(out, tars[0])


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise KeyError(name)


def project_version(source):
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(hwirodam VERSION ([0-9.]+)", f.read()).group(1)


def deb_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def deb_depends(deb):
    """Package names of the Depends field, the first of any alternatives."""
    return [re.split(r"[\s(:|]", d.strip())[0] for d in deb_field(deb, "Depends").split(",")]


def deb_paths(deb):
    """The paths the .deb holds, relative, directories included."""
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                             check=True).stdout
    paths = set()
    for line in listing.splitlines():
        name = line.split(None, 5)[5].split(" -> ")[0]
        name = name.removeprefix("./").rstrip("/")
        if name:
            paths.add(name)
    return paths


def extract_tgz(tgz, dest):
    """Unpacks the archive into DEST; returns its one top directory."""
    with tarfile.open(tgz) as t:
        if hasattr(tarfile, "data_filter"):
            t.extractall(dest, filter="data")
        else:
            t.extractall(dest)
    (top,) = os.listdir(dest)
    return os.path.join(dest, top)


def tree(root, skip=()):
    """Every path below ROOT, relative, except those under a SKIP prefix."""
    found = set()
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            rel = os.path.relpath(os.path.join(dirpath, name), root)
            if not rel.startswith(tuple(skip)):
                found.add(rel)
    return found


def game_env(home, xdg_data_home=None, **extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("SDL_", "XDG_", "ASAN_", "UBSAN_"))}
    env["HOME"] = home
    if xdg_data_home:
        env["XDG_DATA_HOME"] = xdg_data_home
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


def start_and_stop(exe, env, cwd, font):
    """Starts the game under the dummy driver, waits until it has opened FONT
    (the renderer is built by then) and ends it with SIGTERM."""
    with GameProcess([exe], cwd=cwd, env={**env, "SDL_VIDEODRIVER": "dummy"}) as game:
        wait_for(lambda: font in open_files(game.pid), 60, f"{font} to be opened")
        out, err = game.terminate()
    return game.returncode, out, err


def play_one_answer(exe, env, cwd):
    """Under a private X server: start a game, pass the study screen, answer
    the first question, then SIGTERM. Returns status, stdout and stderr."""
    with Xvfb() as x:
        with GameProcess([exe], cwd=cwd, env={**env, "DISPLAY": x.display}) as game:
            window = xdotool(x.display, "search", "--sync", "--classname",
                             "hwirodam").splitlines()[0]
            xdotool(x.display, "windowfocus", "--sync", window)
            # Each screen takes presses after 30 frames: wait well past that.
            for key in ("Return", "space", "Return"):
                time.sleep(2.0)
                xdotool(x.display, "key", key)
            time.sleep(2.0)
            out, err = game.terminate()
    return game.returncode, out, err


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))
