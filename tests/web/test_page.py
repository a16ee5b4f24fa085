#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The web page in a real browser (headless Chromium through Selenium).

    tests/web/test_page.py SITE_DIR NATIVE_ZUBI

SITE_DIR is the built page (build-web/site), NATIVE_ZUBI the native build's
zubi beside its data files: the page's pictures and texts are checked
against what the native program gives for the same input."""
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = None
ZUBI = None
BASE = None
# The game's data files, from the one list of them that every build reads.
DATA_FILES = [line.strip() for line in open(os.path.join(HERE, "..", "..", "data", "files.list"))
              if line.strip() and not line.startswith("#")]


def read_png(path):
    """(width, height, RGB bytes) of an 8-bit RGB, non-interlaced PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, chunk = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert (depth, colour, interlace) == (8, 2, 0), "only 8-bit RGB pictures"
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bytes(out)


def score_table(entries, last=0):
    """The 49 bytes of SCORES.DAT: five entries of score, length, initials and
    the default flag, then the last score."""
    data = b"".join(struct.pack("<iB3sB", s, len(i), i.encode(), 0) for s, i in entries)
    return data + struct.pack("<i", last)


LOW_TABLE = score_table([(50, "AAA"), (40, "BBB"), (30, "CCC"), (20, "DDD"), (10, "EEE")])
# A game that places: started, the theme cut short, the eater sent right
# (eating dots), the game ended with Esc, the initials ZUB, and Esc on the
# title screen, which saves the table.
PLACING_SCRIPT = "300 Enter\n700 Enter\n900 Right\n2000 Esc\n2400 Z\n2420 U\n2440 B\n2460 Enter\n3000 Esc\n"


class NativeRun:
    """The native zubi in a game directory of its own.  The binary is put
    there too, so that no data beside it make up for a file left out."""

    def __init__(self, scores=None, omit=()):
        self.dir = tempfile.mkdtemp(prefix="zubi-web-")
        game = os.path.dirname(ZUBI)
        for f in DATA_FILES:
            if f not in omit:
                shutil.copy(os.path.join(game, f), self.dir)
        if scores is not None:
            open(os.path.join(self.dir, "SCORES.DAT"), "wb").write(scores)
        self.zubi = os.path.join(self.dir, "zubi")
        try:
            os.link(ZUBI, self.zubi)
        except OSError:
            shutil.copy2(ZUBI, self.zubi)

    def run(self, *args, script=""):
        open(os.path.join(self.dir, "input.txt"), "w").write(script)
        return subprocess.run([self.zubi, "--display=none", "--clock=virtual", "--audio=none", "--midi=none",
                               "--input=input.txt", *args], cwd=self.dir, capture_output=True, timeout=120)

    def path(self, name):
        return os.path.join(self.dir, name)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class PageTest(unittest.TestCase):
    def setUp(self):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ["--headless=new", "--no-sandbox", "--window-size=1280,800",
                  "--autoplay-policy=no-user-gesture-required"]:
            options.add_argument(a)
        self.driver = webdriver.Chrome(options=options, service=Service("/usr/bin/chromedriver"))
        self.native = None

    def tearDown(self):
        self.driver.quit()
        if self.native:
            self.native.close()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open_page(self, **params):
        from urllib.parse import urlencode
        self.driver.get(BASE + ("?" + urlencode(params, doseq=True) if params else ""))
        wait_for(lambda: self.js("return window.Zubi && Zubi.ready"), 30, "the program to load")

    def start(self):
        self.driver.find_element("id", "start").click()
        wait_for(lambda: self.js("return Zubi.running || Zubi.exitCode !== null"), 10, "the program to start")

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def snap(self, name, timeout=60):
        s = wait_for(lambda: self.js("return Zubi.snapRgb(arguments[0])", name), timeout, f"snapshot {name}")
        return s["width"], s["height"], base64.b64decode(s["rgb"])

    def assertSamePicture(self, web, png, what):
        width, height, rgb = read_png(png)
        self.assertEqual((web[0], web[1]), (width, height), f"{what}: size")
        if web[2] != rgb:
            diff = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != web[2][i:i + 3])
            self.fail(f"{what}: {diff} of {width * height} pixels differ from the native snapshot")

    # ---- the picture

    def test_the_canvas_at_a_tick_is_the_native_snapshot(self):
        # The title, then a game under way; VGA has 400 lines, CGA 200 (each
        # shown twice).
        script = "300 Enter\n700 Enter\n900 Right\n"
        for machine in ["vga", "cga", "tandy1000"]:
            with self.subTest(machine=machine):
                self.native = NativeRun()
                done = self.native.run(f"--machine={machine}", "--snap=250:title.png", "--snap=1100:play.png",
                                       "--max-ticks=1110", script=script)
                self.assertEqual(done.returncode, 255, done.stderr)
                self.open_page(machine=machine, clock="virtual", input=script,
                               snap=["250:title.png", "1100:play.png"], maxticks="1110")
                self.start()
                self.assertSamePicture(self.snap("title.png"), self.native.path("title.png"), f"{machine} title")
                self.assertSamePicture(self.snap("play.png"), self.native.path("play.png"), f"{machine} play")
                wait_for(lambda: self.js("return Zubi.exitCode === 255"), 30, "the stop at the last tick")
                self.native.close()
                self.native = None

    def eater_x(self):
        """The mean x of the eater's yellow in the maze, or None."""
        return self.js("""
            const c = document.getElementById('canvas');
            const d = c.getContext('2d').getImageData(0, 0, 340, 370).data;
            let n = 0, sx = 0;
            for (let i = 0; i < d.length; i += 4)
              if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 85) { n++; sx += (i / 4) % 340; }
            return n > 20 ? sx / n : null;""")

    def test_enter_starts_a_game_and_the_arrows_move_the_eater(self):
        self.open_page()
        self.start()
        wait_for(lambda: self.js("return Zubi.firstPictureMs !== null"), 10, "the title")
        time.sleep(0.5)
        self.assertIsNone(self.eater_x(), "no eater on the title screen")
        self.keys(Keys.ENTER)
        wait_for(self.eater_x, 10, "the maze with the eater")
        time.sleep(0.5)
        self.keys(Keys.ENTER)  # cuts the theme short
        time.sleep(0.5)
        moves = []
        for key in [Keys.ARROW_RIGHT, Keys.ARROW_LEFT]:
            before = self.eater_x()
            self.keys(key)
            time.sleep(0.8)
            moves.append(self.eater_x() - before)
        self.assertGreater(moves[0], 8, "Right moves the eater right")
        self.assertLess(moves[1], -8, "Left moves the eater left")
        # Ctrl-C stops the program at once, as on DOS.
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        wait_for(lambda: self.js("return Zubi.exitCode !== null"), 10, "the stop")
        self.assertEqual(self.js("return Zubi.exitCode"), 255)

    def test_a_gamepad_calibrates_starts_and_steers(self):
        self.open_page(switches="/joy")
        # A pad as the Gamepad API gives one, moved by the test.
        self.js("""
            window.testPad = { connected: true, id: 'test pad', index: 0, mapping: 'standard', timestamp: 0,
              axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
            Object.defineProperty(navigator, 'getGamepads', { value: () => [window.testPad] });""")

        def button(pressed):
            self.js("testPad.buttons[0] = { pressed: arguments[0], value: arguments[0] ? 1 : 0 }", pressed)

        self.start()
        wait_for(lambda: self.js("return Zubi.firstPictureMs !== null"), 10, "the calibration screen")
        time.sleep(0.5)
        for pressed in [True, False]:  # calibrates at the centre
            button(pressed)
            time.sleep(0.5)
        self.assertIsNone(self.eater_x(), "the title screen after the calibration")
        button(True)  # a button starts a game
        wait_for(self.eater_x, 10, "the maze with the eater")
        button(False)
        for x, sign in [(1, 1), (-1, -1)]:
            before = self.eater_x()
            self.js("testPad.axes[0] = arguments[0]", x)
            wait_for(lambda: (self.eater_x() - before) * sign > 8, 10, f"the eater to follow the stick to {x}")

    # ---- the sound

    def test_every_sound_device_is_heard(self):
        # The chips through the page's worklet, the MIDI devices through the
        # synthesiser, loaded at the first MIDI byte.
        level = {"chips": "return Zubi.audioStats.peak", "midi": "return Zubi.synthPeak()"}
        for switch, source in [("/adlib", "chips"), ("/tandysoun", "chips"), ("/cms", "chips"),
                               ("/speaker", "chips"), ("/gm", "midi"), ("/mt32", "midi")]:
            with self.subTest(device=switch):
                self.open_page(switches=switch)
                self.start()
                wait_for(lambda: self.js("return Zubi.firstPictureMs !== null"), 10, "the title")
                self.assertTrue(self.js("return Zubi.hasAudio()"), "the page has its AudioWorklet")
                self.keys(Keys.ENTER)  # the theme plays before the first level
                wait_for(lambda: self.js(level[source]) > 0.01, 15, f"sound from {switch}")

    # ---- the scores

    def store_scores(self, table):
        """Puts a SCORES.DAT in the browser's storage as the page keeps it."""
        self.open_page()
        self.js("""
            const FS = Module.FS;
            FS.mkdir('/save'); FS.mount(FS.filesystems.IDBFS, {}, '/save');
            FS.writeFile('/save/SCORES.DAT', new Uint8Array(arguments[0]));
            FS.syncfs(false, () => { window.fixtureStored = true; });""", list(table))
        wait_for(lambda: self.js("return window.fixtureStored"), 10, "the fixture to be stored")

    def test_a_placing_game_is_still_in_the_table_after_a_reload(self):
        self.store_scores(LOW_TABLE)

        self.native = NativeRun(scores=LOW_TABLE)
        self.assertEqual(self.native.run(script=PLACING_SCRIPT).returncode, 0)
        expected = open(self.native.path("SCORES.DAT"), "rb").read()
        self.assertEqual(expected[:9], struct.pack("<iB3sB", 150, 3, b"ZUB", 0), "the native game places first")

        self.open_page(clock="virtual", input=PLACING_SCRIPT)
        self.start()
        wait_for(lambda: self.js("return Zubi.saved"), 60, "the end of the game and the save")
        self.assertEqual(self.js("return Zubi.exitCode"), 0)

        # A reload: the table is the one the game left, on the title screen too.
        self.assertEqual(self.native.run("--snap=250:title.png", "--max-ticks=260").returncode, 255)
        self.open_page(clock="virtual", input="", snap="250:title.png", maxticks="260")
        self.start()
        kept = self.js("return Array.from(Module.FS.readFile('/zubi/SCORES.DAT'))")
        self.assertEqual(bytes(kept), expected)
        self.assertSamePicture(self.snap("title.png"), self.native.path("title.png"), "the title after the reload")

    # ---- replays

    def test_a_game_recorded_in_the_page_verifies_natively(self):
        """The page keeps the replay of a placing game beside its table and
        offers it; it is byte for byte the replay the native program keeps
        of the same game, and the native program verifies it."""
        self.store_scores(LOW_TABLE)
        self.native = NativeRun(scores=LOW_TABLE)
        self.assertEqual(self.native.run(script=PLACING_SCRIPT).returncode, 0)
        native = open(self.native.path("best-1.replay")).read()

        self.open_page(clock="virtual", input=PLACING_SCRIPT)
        self.start()
        wait_for(lambda: self.js("return Zubi.saved"), 60, "the end of the game and the save")
        kept = self.js("return Module.FS.readFile('/zubi/best-1.replay', { encoding: 'utf8' })")
        self.assertEqual(self.js("return document.querySelector('#replay-downloads a').download"), "best-1.replay")
        self.assertEqual(kept, native)
        open(self.native.path("page.replay"), "w").write(kept)
        done = subprocess.run([self.native.zubi, "--verify=page.replay"], cwd=self.native.dir, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^verified: 1 game, best 150 \(level 1\), 0:\d\d of play\n$")

    def test_a_native_replay_verifies_and_plays_in_the_page(self):
        """A replay given by its address is verified, or watched, in the
        page, and neither touches the table the page keeps."""
        self.native = NativeRun(scores=LOW_TABLE)
        self.assertEqual(self.native.run(script=PLACING_SCRIPT).returncode, 0)
        served = os.path.join(SITE, f"native-{os.getpid()}.replay")
        shutil.copy(self.native.path("best-1.replay"), served)
        try:
            self.open_page(replay=os.path.basename(served), verify="1", start="1")
            wait_for(lambda: self.js("return Zubi.exitCode !== null"), 60, "the verification")
            self.assertEqual(self.js("return Zubi.exitCode"), 0, self.js("return Zubi.consoleText"))
            self.assertRegex(self.js("return Zubi.consoleText"), r"verified: 1 game, best 150 \(level 1\)")
            self.open_page(replay=os.path.basename(served), start="1")
            wait_for(lambda: self.js("return Zubi.running"), 10, "the replay to start")
            self.keys("6")  # 16 times as fast
            wait_for(lambda: self.js("return Zubi.exitCode !== null"), 60, "the end of the replay")
            self.assertEqual(self.js("return Zubi.exitCode"), 0, self.js("return Zubi.consoleText"))
            self.assertIn("the replay ends", self.js("return Zubi.consoleText"))
            self.assertRaises(Exception, self.js, "return Module.FS.readFile('/zubi/SCORES.DAT')")
        finally:
            os.unlink(served)

    def test_the_initials_are_typed_on_the_page(self):
        self.store_scores(LOW_TABLE)
        # The game of the placing script up to its end; the initials and the
        # leave come from the page's keyboard.
        script = "300 Enter\n700 Enter\n900 Right\n2000 Esc\n"
        self.native = NativeRun(scores=LOW_TABLE)
        self.assertEqual(self.native.run("--snap=2400:asked.png", "--max-ticks=2410", script=script).returncode, 255)
        self.open_page(clock="virtual", input=script, snap="2400:asked.png")
        self.start()
        self.assertSamePicture(self.snap("asked.png"), self.native.path("asked.png"), "the initials dialog")
        for key in "web":  # the third letter ends the entry
            self.keys(key)
            time.sleep(0.2)
        time.sleep(1)
        self.keys(Keys.ESCAPE)  # on the title screen
        wait_for(lambda: self.js("return Zubi.saved"), 30, "the end and the save")
        kept = bytes(self.js("return Array.from(Module.FS.readFile('/zubi/SCORES.DAT'))"))
        self.assertEqual(kept[:9], struct.pack("<iB3sB", 150, 3, b"WEB", 0))

    def store_raw_scores(self, contents):
        """Puts a SCORES.DAT record whose contents are the JavaScript
        expression `contents` in the browser's storage, as a damaged or
        foreign store may hold it."""
        self.store_scores(LOW_TABLE)  # the database, with a table in it
        self.js("""
            const contents = eval(arguments[0]);
            const open = indexedDB.open('/save');
            open.onsuccess = () => {
              const t = open.result.transaction(['FILE_DATA'], 'readwrite');
              t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents }, '/save/SCORES.DAT');
              t.oncomplete = () => { open.result.close(); window.rawStored = true; };
            };""", contents)
        wait_for(lambda: self.js("return window.rawStored"), 10, "the damaged table to be stored")

    def test_a_damaged_stored_table_can_be_reset_from_the_page(self):
        # The program stops at a short SCORES.DAT, as it should; the page
        # offers to reset the table, and the game plays again after it.
        script = "100 Esc\n"
        for what, contents in [("10 bytes", "new Uint8Array(10)"), ("a string", "'not a table'"),
                               ("null", "null"), ("a number", "49")]:
            with self.subTest(what):
                self.store_raw_scores(contents)
                for attempt in range(2):  # it stays so from start to start
                    self.open_page(clock="virtual", input=script)
                    self.assertFalse(self.driver.find_element("id", "reset-scores").is_displayed())
                    self.start()
                    wait_for(lambda: self.js("return Zubi.saved"), 30, "the stop")
                    self.assertEqual(self.js("return Zubi.exitCode"), 100)
                    self.assertIn("Runtime error 100 at reading SCORES.DAT", self.js("return Zubi.consoleText"))
                reset = self.driver.find_element("id", "reset-scores")
                self.assertTrue(reset.is_displayed(), "the way back is shown with the error")
                self.js("window.beforeReset = true")
                reset.click()
                wait_for(lambda: self.js("return !window.beforeReset && window.Zubi && Zubi.ready"), 30,
                         "the page to start again")
                self.assertIn("reset", self.driver.find_element("id", "status").text)
                self.start()
                wait_for(lambda: self.js("return Zubi.saved"), 30, "the end of the game")
                self.assertEqual(self.js("return Zubi.exitCode"), 0, self.js("return Zubi.consoleText"))
                self.assertNotIn("Runtime error", self.js("return Zubi.consoleText"))
                self.assertEqual(len(self.js("return Array.from(Module.FS.readFile('/zubi/SCORES.DAT'))")), 49)
                self.assertFalse(self.driver.find_element("id", "reset-scores").is_displayed())

    # ---- the console

    def test_the_console_texts_are_the_native_ones(self):
        # A fatal stop for a missing data file, and the help's pages turned
        # with Space: the panel's text is the native standard output, CR LF
        # as LF, and the panel shows it as a DOS screen would.
        pages = "".join(f"{t} Space\n" for t in range(20, 400, 20))
        for name, switches, omit, script, code in [
                ("missing data file", "", ["MAPTILES.DAT"], "", 2),
                ("help", "/?", [], pages, 0)]:
            with self.subTest(name):
                self.native = NativeRun(omit=omit)
                done = self.native.run(*switches.split(), script=script)
                self.assertEqual(done.returncode, code)
                native_text = done.stdout.decode("cp437").replace("\r", "")
                self.open_page(omit=omit, clock="virtual", input=script, switches=switches)
                self.start()
                wait_for(lambda: self.js("return Zubi.exitCode !== null"), 30, "the end")
                self.assertEqual(self.js("return Zubi.exitCode"), code)
                self.assertEqual(self.js("return Zubi.consoleText"), native_text)
                panel = self.driver.find_element("id", "console").text
                self.assertNotIn("\b", panel)
                self.assertIn(native_text.strip().splitlines()[-1], panel)
                if code == 2:
                    self.assertIn("Runtime error 002", panel)
                else:  # each page's prompt is taken back with backspaces
                    self.assertEqual(native_text.count("Press any key"), 2)
                    self.assertNotIn("Press any key", panel)
                self.native.close()
                self.native = None

    def test_an_option_of_the_address_without_its_value_is_told(self):
        # The address's options are the program's: one without its value
        # takes no other option as its value.
        machines = "vga, ega, mcga, cga, pcjr, tandy1000, tandytl, mda"
        for params, told in [({"machine": ""}, f"zubi: --machine needs a value: {machines}"),
                             ({"cards": "", "maxticks": "300"},
                              "zubi: --cards needs a value: a list of adlib, cms:PORT, tandy,")]:
            with self.subTest(params):
                self.open_page(clock="virtual", **params)
                self.start()
                wait_for(lambda: self.js("return Zubi.exitCode !== null"), 30, "the end")
                self.assertEqual(self.js("return Zubi.exitCode"), 64)
                self.assertEqual(self.js("return Zubi.consoleText").splitlines()[0][:len(told)], told)

    def test_the_memory_report_gives_the_native_figures(self):
        # The heap and stack figures are the program's own, the same in
        # every build: the page's are the native ones.
        script = "100 Esc\n"
        self.native = NativeRun()
        done = self.native.run(script=script)
        self.assertEqual(done.returncode, 0)
        native_text = done.stdout.decode("cp437").replace("\r", "")
        self.open_page(clock="virtual", input=script)
        self.start()
        wait_for(lambda: self.js("return Zubi.exitCode !== null"), 30, "the end")
        self.assertEqual(self.js("return Zubi.exitCode"), 0)
        text = self.js("return Zubi.consoleText")
        figures = re.compile(r"(?:Heap|Stack) Free:\d+")
        self.assertEqual(figures.findall(text), figures.findall(native_text))
        self.assertEqual(figures.findall(text), ["Heap Free:1656", "Stack Free:1928"])


def main():
    global SITE, ZUBI, BASE
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    SITE, ZUBI = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "web", "serve.py"), SITE, "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        BASE = line.split()[5].rstrip("/") + "/index.html"
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(PageTest)
        if len(sys.argv) > 3:
            suite = unittest.TestSuite(t for t in suite if any(k in t.id() for k in sys.argv[3:]))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        server.terminate()
        server.wait()
    # A test with failing cases counts once.
    failed = len({t.id() for t, _ in result.failures + result.errors})
    print(f"web: {result.testsRun - failed} passed, {failed} failed")
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
