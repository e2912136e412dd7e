"""What the tests of the real program share: its banner, its log's name, a
private X server and xdotool."""

import os
import signal
import struct
import subprocess
import zlib

BANNER = [
    "=" * 60,
    "휘로담",
    "한 가지를 외워 두고 사이사이 다시 떠올려 보세요.",
    "=" * 60,
    "현재 플랫폼: Linux",
]
LOG_NAME = "velnor_33_spaced_retrieval_sessions.csv"
# A new screen takes presses after 30 frames; a debug build on a busy machine
# draws far fewer than 60 a second, so drivers wait well past that.
SETTLE_S = 2.0


class Xvfb:
    """An X server of its own on a free display, for as long as the block runs.
    With `fbdir` its screen is also a file there, for screenshot(); `screen`
    is its size and depth; with `noreset` it does not reset when its last
    client leaves, as a desktop's server, which always has its window
    manager and panels, never does."""

    def __init__(self, fbdir=None, screen="1600x1000x24", noreset=False):
        self.fbdir = fbdir
        self.screen = screen
        self.noreset = noreset

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        extra = ["-fbdir", self.fbdir] if self.fbdir else []
        if self.noreset:
            extra.append("-noreset")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
             "-nolisten", "tcp"] + extra,
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        return self

    def screenshot(self):
        """The screen as it is now: (width, height, pixel(x, y) -> (r, g, b)),
        read from the XWD file Xvfb keeps its screen in."""
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        ncolors = fields[19]
        start = header_size + 12 * ncolors
        assert bits_per_pixel == 32, bits_per_pixel
        order = "<" if byte_order == 0 else ">"

        def pixel(x, y):
            (value,) = struct.unpack_from(order + "I", data, start + y * bytes_per_line + 4 * x)
            return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
        return width, height, pixel

    def kill(self):
        """The X server goes away at once, as at a logout or a crash."""
        self.proc.kill()
        self.proc.wait(timeout=10)

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


def x_tool(display, *args, timeout=30):
    env = {**os.environ, "DISPLAY": display, "LC_ALL": "C.UTF-8"}
    done = subprocess.run(list(args), env=env, capture_output=True, text=True,
                          timeout=timeout, check=True)
    return done.stdout.strip()


def xdotool(display, *args, timeout=30):
    return x_tool(display, "xdotool", *args, timeout=timeout)


class GameProcess:
    """The game as a child process, killed on the way out unless it ended."""

    def __init__(self, args, **popen_args):
        self.args = args
        self.popen_args = popen_args

    def __enter__(self):
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, **self.popen_args)
        return self

    def terminate(self, sig=signal.SIGTERM):
        """A signal (SIGTERM unless told), then the whole of its standard output and error."""
        self.proc.send_signal(sig)
        return self.proc.communicate(timeout=30)

    def finish(self, timeout=30):
        """Waits for it to end by itself; its standard output and error."""
        return self.proc.communicate(timeout=timeout)

    @property
    def pid(self):
        return self.proc.pid

    @property
    def returncode(self):
        return self.proc.returncode

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def install_game(build_dir, prefix):
    """The game installed from a build tree under `prefix`; its executable."""
    subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(prefix, "bin", "hwirodam")


def installed_log(home):
    """An installed copy logs in the player's own data folder (game_env's)."""
    return os.path.join(home, ".local", "share", "hwirodam", "session_logs", LOG_NAME)


def game_env(home, display=None):
    """The caller's environment without SDL settings, a home of its own and a display."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    if display:
        env["DISPLAY"] = display
    return env


def game_window(display):
    return xdotool(display, "search", "--sync", "--classname", "hwirodam").splitlines()[0]


def write_png(path, shot):
    """The X screen as it is now, as an RGB PNG."""
    width, height, pixel = shot
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))
