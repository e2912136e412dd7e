#!/usr/bin/env python3
"""The caregiver's records on the installed game in a real X server: a year
of daily play in the answers file, the view opened from the caregiver's area
(G, the number chosen, its "기록 보기" row) and looked at (its
screenshots are written for a person to see), "보고서 만들기" pressed, the
report handed to the system's opener (a stand-in xdg-open on the PATH that
writes down what it was given), and that page rendered by headless Chromium:
its texts, and one A4 page when printed."""

import csv
import datetime
import io
import json
import os
import re
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_session import (SETTLE_S, GameProcess, Xvfb, game_env, install_game,  # noqa: E402
                             xdotool)

BUILD_DIR = sys.argv.pop(1)
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SHOTS = os.path.join(BUILD_DIR, "screenshots", "records")
ANSWERS = "velnor_33_spaced_retrieval_answers.csv"
COLUMNS = ["started_at", "answered_at", "level", "trial", "kind", "facts", "question", "chosen",
           "correct", "gap", "response_ms"]
# A caregiver's own words, with what HTML would read as markup.
FAMILY_QUESTION = '딸 "지현"이 사는 곳은 <서울> & 어디인가요?'
NOT_DIAGNOSIS = "이 요약은 기억 연습의 기록일 뿐, 어떤 병도 진단하지 않습니다."
CHANGE = "최근 세 번 연속 첫 질문을 놓치셨어요. 내용을 함께 다시 익히거나 담당 선생님과 상의해 보세요."


def built_in_questions():
    """The game's own facts' questions, from its content table."""
    with open(os.path.join(SOURCE_DIR, "spaced_retrieval", "constants.cpp"), encoding="utf-8") as f:
        text = f.read()
    block = text[text.index("FACT_TEXTS[]{"):text.index("FILLER_TEXTS[]{")]
    # Each entry opens a line: the fact, then its question.
    return re.findall(r'^    \{"[^"]*",\s*"([^"]*)"', block, re.M)


def year_of_answers(today, family_facts=1):
    """One session a day for a year up to today: every fact asked twice, the
    first fact's first asking missed on the last three days; the family's
    facts once a week."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(COLUMNS)
    questions = built_in_questions()
    for back in range(364, -1, -1):
        day = today - datetime.timedelta(days=back)
        stamp = f"{day.isoformat()}T10:00:00"
        trial = 0
        for i, q in enumerate(questions):
            missed = i == 0 and back < 3
            for asking in range(2):
                trial += 1
                right = not (missed and asking == 0)
                writer.writerow([stamp, stamp, 1, trial, "target", "built_in", q, "답",
                                 1 if right else 0, 2 * asking + 1, 900])
            trial += 1
            writer.writerow([stamp, stamp, 1, trial, "filler", "built_in", "사과는 무슨 색인가요?",
                             "빨간색", 1, "", 700])
        if back % 7 == 0:
            for n in range(family_facts):
                trial += 1
                q = FAMILY_QUESTION if n == 0 else f"가족 이야기 {n + 1}번째 질문은 무엇인가요?"
                writer.writerow([stamp, stamp, 1, trial, "target", "family", q, "부산",
                                 1, 4, 1000])
    return out.getvalue(), len(questions) + family_facts


def xwd_to_png(xwd_path, png_path, box=None):
    """The X server's screen file as a PNG, cut to `box` (x, y, w, h)."""
    with open(xwd_path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bytes_per_line, ncolors = fields[7], fields[12], fields[19]
    start = header_size + 12 * ncolors
    x0, y0, w, h = box or (0, 0, width, height)
    order = "<" if byte_order == 0 else ">"
    raw = bytearray()
    for y in range(y0, y0 + h):
        raw.append(0)
        row = data[start + y * bytes_per_line:start + (y + 1) * bytes_per_line]
        for x in range(x0, x0 + w):
            (v,) = struct.unpack_from(order + "I", row, 4 * x)
            raw += bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
    with open(png_path, "wb") as f:
        f.write(png)


def chromium(*args):
    profile = tempfile.mkdtemp(prefix="hwirodam-chromium-")
    return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                           f"--user-data-dir={profile}", *args],
                          capture_output=True, timeout=120, check=True)


class NativeRecordsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.exe = install_game(BUILD_DIR, os.path.join(cls.tmp.name, "prefix"))
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def prepare(self, family_facts):
        self.home = tempfile.mkdtemp(dir=self.tmp.name)
        self.data = os.path.join(self.home, ".local", "share", "hwirodam")
        logs = os.path.join(self.data, "session_logs")
        os.makedirs(logs)
        self.today = datetime.date.today()
        text, self.fact_count = year_of_answers(self.today, family_facts)
        with open(os.path.join(logs, ANSWERS), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        # The system's opener, standing in: it writes down its arguments.
        self.bin = os.path.join(self.home, "bin")
        os.makedirs(self.bin)
        self.opened = os.path.join(self.home, "opened.json")
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w", encoding="utf-8") as f:
            f.write("#!/usr/bin/env python3\nimport json, sys\n"
                    f"json.dump(sys.argv[1:], open({self.opened!r}, 'w'))\n")
        os.chmod(opener, os.stat(opener).st_mode | stat.S_IEXEC)

    def env(self, display):
        env = game_env(self.home, display)
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "")
        return env

    def open_view(self, x, name):
        fbdir = x.fbdir
        with GameProcess([self.exe], env=self.env(x.display)) as game:
            window = xdotool(x.display, "search", "--sync", "--classname", "hwirodam").splitlines()[0]
            xdotool(x.display, "windowfocus", "--sync", window)
            time.sleep(SETTLE_S)
            g = dict(line.split("=", 1) for line in
                     xdotool(x.display, "getwindowgeometry", "--shell", window).splitlines())
            box = (int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"]))
            shot = os.path.join(fbdir, "Xvfb_screen0")
            # The player's menu holds no way to the records.
            xwd_to_png(shot, os.path.join(SHOTS, name + "_menu.png"), box)
            xdotool(x.display, "key", "r")
            time.sleep(SETTLE_S)
            xwd_to_png(shot, os.path.join(SHOTS, name + "_menu_after_r.png"), box)
            xdotool(x.display, "key", "g")
            time.sleep(SETTLE_S)
            # The number chosen on first use: the same four digits twice.
            for _ in range(2):
                xdotool(x.display, "key", "--delay", "120", "1", "2", "3", "4", "Return")
                time.sleep(SETTLE_S)
            xwd_to_png(shot, os.path.join(SHOTS, name + "_caregiver_area.png"), box)
            # "기록 보기" is the area's eighth row.
            xdotool(x.display, "key", "--delay", "120", *["Down"] * 7)
            time.sleep(SETTLE_S)
            xdotool(x.display, "key", "Return")
            time.sleep(SETTLE_S)
            xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"), os.path.join(SHOTS, name + ".png"), box)
            xdotool(x.display, "key", "Next")
            time.sleep(SETTLE_S)
            xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"),
                       os.path.join(SHOTS, name + "_facts.png"), box)
            xdotool(x.display, "key", "p")
            for _ in range(100):
                if os.path.exists(self.opened):
                    break
                time.sleep(0.1)
            time.sleep(SETTLE_S)
            xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"),
                       os.path.join(SHOTS, name + "_report_made.png"), box)
            game.terminate()
        self.assertEqual(game.returncode, 0)

    def check_report(self, name):
        with open(self.opened, encoding="utf-8") as f:
            args = json.load(f)
        report = os.path.join(self.data, "hwirodam_report.html")
        self.assertEqual(args, [report], "the opener gets the report's path as its one argument")
        # Kept beside the screenshots, to look at.
        with open(report, "rb") as src, open(os.path.join(SHOTS, name + ".html"), "wb") as dst:
            dst.write(src.read())
        chromium("--window-size=794,1123", f"--screenshot={os.path.join(SHOTS, name + '.png')}",
                 "file://" + report)
        pdf = os.path.join(SHOTS, name + ".pdf")
        chromium("--no-pdf-header-footer", f"--print-to-pdf={pdf}", "file://" + report)
        with open(pdf, "rb") as f:
            pages = len(re.findall(rb"/Type\s*/Page[^s]", f.read()))
        self.assertEqual(pages, 1, "a year of daily play on one A4 page")
        dom = chromium("--dump-dom", "file://" + report).stdout.decode("utf-8")
        first = self.today - datetime.timedelta(days=83)
        period = (f"{first.year}년 {first.month}월 {first.day}일부터 "
                  f"{self.today.year}년 {self.today.month}월 {self.today.day}일까지")
        for text in (period, NOT_DIAGNOSIS, CHANGE, "730번 중 727번 맞히셨어요",
                     "회차 첫 질문 365번 중 362번 맞힘",
                     '딸 "지현"이 사는 곳은 &lt;서울&gt; &amp; 어디인가요?'):
            self.assertIn(text, dom)
        self.assertNotIn("<서울>", dom, "the caregiver's text is never markup")
        self.assertEqual(dom.count('class="fact"'), self.fact_count)
        self.assertEqual(dom.count('class="week"'), 12)
        self.assertEqual(dom.count(CHANGE), 1)

    def test_the_view_at_1366x768_and_its_report_on_one_a4_page(self):
        self.prepare(family_facts=1)
        with tempfile.TemporaryDirectory() as fbdir:
            with Xvfb(fbdir=fbdir, screen="1366x768x24") as x:
                self.open_view(x, "records_1366x768")
        self.check_report("report")

    def test_the_view_on_a_4k_desktop_and_eight_family_facts_on_one_a4_page(self):
        self.prepare(family_facts=8)
        with tempfile.TemporaryDirectory() as fbdir:
            with Xvfb(fbdir=fbdir, screen="3840x2160x24") as x:
                self.open_view(x, "records_3840x2160")
        self.check_report("report_many_facts")


if __name__ == "__main__":
    unittest.main()
