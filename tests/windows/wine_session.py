"""Wine for the Windows tests: one initialised prefix per machine, cached
under the user's cache directory and locked against parallel set-ups, and a
private copy of it for each test, removed again afterwards."""

import contextlib
import fcntl
import glob
import hashlib
import os
import shutil
import subprocess
import tempfile

CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                     "hwirodam-windows")


def base_env(prefix, home):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("SDL_", "WINE"))}
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "WINEARCH": "win64",
        # No .NET or browser engine to offer, and no menu entries for the
        # real desktop. No sound drivers either: every test runs as on a
        # computer without a sound device, whatever this machine has.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d;"
                            "winealsa.drv,winepulse.drv,wineoss.drv=d",
        "HOME": home,
        "LC_ALL": "C.UTF-8",
    })
    env.pop("DISPLAY", None)
    return env


def wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True,
                          check=True).stdout.strip()


def template_prefix():
    """The initialised prefix for this Wine version, made once per machine."""
    stamp = hashlib.sha256(wine_version().encode()).hexdigest()[:12]
    template = os.path.join(CACHE, "wineprefix-" + stamp)
    done = os.path.join(template, ".hwirodam-ready")
    if os.path.exists(done):
        return template
    os.makedirs(CACHE, exist_ok=True)
    with open(os.path.join(CACHE, ".wine-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(done):
            return template
        shutil.rmtree(template, ignore_errors=True)
        home = tempfile.mkdtemp(prefix="hwirodam-winehome-")
        try:
            env = base_env(template, home)
            subprocess.run(["wineboot", "--init"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            subprocess.run(["wineserver", "--wait"], env=env, check=True, timeout=600)
        finally:
            shutil.rmtree(home, ignore_errors=True)
        open(done, "w").close()
    return template


class WinePrefix:
    """A private prefix (a copy of the cached one) with its own wineserver."""

    def __enter__(self):
        template = template_prefix()
        self.tmp = tempfile.mkdtemp(prefix="hwirodam-wine-")
        self.path = os.path.join(self.tmp, "prefix")
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        # The system DLLs are shared by hard links, never written; the
        # registry and everything else is a real copy.
        subprocess.run(["cp", "-al", template, self.path], check=True)
        for reg in glob.glob(os.path.join(self.path, "*.reg")):
            data = open(reg, "rb").read()
            os.unlink(reg)
            open(reg, "wb").write(data)
        os.unlink(os.path.join(self.path, ".hwirodam-ready"))
        self.env = base_env(self.path, self.home)
        return self

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def user_appdata(self, *parts):
        users = glob.glob(self.drive_c("users", "*", "AppData", "Roaming"))
        users = [u for u in users if "/Public/" not in u]
        return os.path.join(users[0], *parts)

    def run(self, args, timeout=300, **kw):
        return subprocess.run(["wine"] + list(args), env=kw.pop("env", self.env),
                              capture_output=True, timeout=timeout, **kw)

    def start_server(self):
        """Starts this prefix's wineserver and keeps it up until the prefix
        goes: many programs started at once would otherwise race to start it,
        and a loser exits with 1 before its program runs."""
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=60)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout=300):
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=timeout)

    def __exit__(self, *exc):
        with contextlib.suppress(Exception):
            subprocess.run(["wineserver", "--kill"], env=self.env, timeout=60)
        shutil.rmtree(self.tmp, ignore_errors=True)
