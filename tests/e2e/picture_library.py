#!/usr/bin/env python3
"""The game's pictures go through SDL_image, opened on the first picture
rather than at every start. With the library a picture reads; with a broken
copy of it found first, nothing crashes, each picture is none with the
reason, and the reason is said on standard error once."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1)
LIBRARY = "libSDL2_image-2.0.so.0"


class PictureLibraryTest(unittest.TestCase):
    def test_read_with_the_library_and_said_once_without_it(self):
        cases = [
            # name, what a folder searched first holds, each read's line, said on stderr
            ("the installed library", None, "read 4x3", False),
            ("a broken copy found first", b"not a library\n",
             f"none: {LIBRARY} cannot be opened", True),
            ("an empty file found first", b"", f"none: {LIBRARY} cannot be opened", True),
        ]
        for name, copy, line, said in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
                if copy is not None:
                    with open(os.path.join(tmp, LIBRARY), "wb") as f:
                        f.write(copy)
                    env["LD_LIBRARY_PATH"] = tmp
                done = subprocess.run([TOOL, os.path.join(tmp, "picture.bmp")], env=env,
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                lines = done.stdout.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                for read in lines:
                    self.assertTrue(read.startswith(line), read)
                told = [t for t in done.stderr.decode().splitlines() if LIBRARY in t]
                self.assertEqual(len(told), 1 if said else 0, told)


if __name__ == "__main__":
    unittest.main()
