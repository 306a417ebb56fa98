"""Opens reports made by the real RepBuilder.exe in headless Chromium: they must render without
console errors, show their texts in the DOM and paint the result in its colour. Leaves a
screenshot of each report in ZELJOB_TEST_OUTPUT.

Environment: REPBUILDER, ZELJOB_JOBS_DIR, ZELJOB_TEST_OUTPUT, CHROMIUM (default
/usr/bin/chromium).
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from report_fixtures import (block, demo_admin_input, demo_user_input, head, parse_html,
                             run_generator, write_input)

EXE = os.environ["REPBUILDER"]
JOBS = os.environ["ZELJOB_JOBS_DIR"]
OUTPUT = os.environ["ZELJOB_TEST_OUTPUT"]
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")

# Colours of the result box in the templates.
GREEN, AMBER, RED = (0x2E, 0x7D, 0x32), (0xF2, 0xA9, 0x00), (0xC6, 0x28, 0x28)


def chromium(url, *mode):
    profile = tempfile.mkdtemp(prefix="repbuilder-chromium-")
    try:
        args = [CHROMIUM, "--headless", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0",
                "--window-size=1280,2000", *mode, url]
        if os.getuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start its sandbox as root
        return subprocess.run(args, capture_output=True, text=True, timeout=120)
    finally:
        shutil.rmtree(profile, True)


def png_pixels(path, max_rows):
    """Decodes an 8-bit RGB or RGBA PNG: (width, height, its first max_rows rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(min(height, max_rows)):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def colour_count(rows, colour):
    return sum(1 for row in rows for px in row if all(abs(p - q) <= 6 for p, q in
                                                             zip(px, colour)))


class Rendering(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(CHROMIUM, os.X_OK):
            raise unittest.SkipTest(f"{CHROMIUM} is not installed")
        os.makedirs(OUTPUT, exist_ok=True)
        cls.dir = tempfile.mkdtemp(prefix="repbuilder-render-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def render(self, report, name, texts, colour):
        url = "file://" + os.path.abspath(report)
        shot = os.path.join(OUTPUT, name + ".png")
        if os.path.exists(shot):
            os.remove(shot)
        r = chromium(url, f"--screenshot={shot}")
        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        for bad in ("Uncaught", "ERROR:CONSOLE", "Not allowed to load", "net::ERR_"):
            self.assertNotIn(bad, r.stderr)
        width, height, rows = png_pixels(shot, 400)  # the result sits at the top
        self.assertEqual((width, height), (1280, 2000))
        self.assertGreater(colour_count(rows, colour), 2000, "the result is not painted")

        r = chromium(url, "--dump-dom")
        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        for bad in ("Uncaught", "ERROR:CONSOLE"):
            self.assertNotIn(bad, r.stderr)
        dom = parse_html(r.stdout.replace("<br>", ""))
        body = dom.find("body").text()
        for text in texts:
            self.assertIn(text, body)
        self.assertEqual(dom.find_all("script"), [])  # the log's <script> stayed text
        return dom

    def test_administrators_report(self):
        report = os.path.join(OUTPUT, "admin.htm")
        r = run_generator(EXE, demo_admin_input(self.dir), os.path.join(
            JOBS, "AdminRepJobTemplate.htm"), report)
        self.assertEqual(r.returncode, 0, r.stderr)
        dom = self.render(report, "admin", [
            "Nightly warehouse load", "OK after retry", "Retry 1 of the line above",
            "ERROR: <script>alert('x')</script> table locked",
            "Detailed Logfile info can be found here", "could not be read"], AMBER)
        self.assertEqual(len(dom.find("svg").find_all("rect", "bar")), 4)

    def test_timeline_texts_stay_inside_the_chart(self):
        # A short run has labels with seconds, and its last tick sits at the chart's right end.
        d = "2026 Dec 21"
        lines = head("Short run", f"{d} 01:00:00", f"{d} 01:00:40")
        lines += block("A rather long job line description (Stage Loader)", "OK",
                       f"{d} 01:00:00", f"{d} 01:00:25", "")
        lines += block("Retry ", "OK", f"{d} 01:00:25", f"{d} 01:00:40", "")
        write_input(os.path.join(self.dir, "short.txt"), lines)
        report = os.path.join(OUTPUT, "timeline.htm")
        r = run_generator(EXE, os.path.join(self.dir, "short.txt"),
                          os.path.join(JOBS, "AdminRepJobTemplate.htm"), report)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.render(report, "timeline", ["01:00:40"], GREEN)
        # The painted box of every text, as Chromium lays it out with its fonts.
        measure = os.path.join(self.dir, "measure.htm")
        with open(report, encoding="utf-8") as f, open(measure, "w", encoding="utf-8") as out:
            out.write(f.read().replace("</body>", """<script>
const svg = document.querySelector("svg.timeline");
const rows = [...svg.querySelectorAll("text")].map(t => {
  const b = t.getBBox();
  return [b.x, b.x + b.width, svg.viewBox.baseVal.width, t.textContent].join(" ");
});
document.body.insertAdjacentHTML("beforeend", "<pre id=geometry>" + rows.join("\\n") + "</pre>");
</script></body>"""))
        c = chromium("file://" + measure, "--dump-dom")
        self.assertEqual(c.returncode, 0, c.stderr[-2000:])
        geometry = c.stdout.split("<pre id=\"geometry\">")[1].split("</pre>")[0].splitlines()
        self.assertIn("01:00:40", geometry[-3])  # the last tick label, then the two bar labels
        for row in geometry:
            left, right, width, text = row.split(" ", 3)
            self.assertGreaterEqual(float(left), 0, text)
            self.assertLessEqual(float(right), float(width), text)

    def test_end_users_reports(self):
        for status, colour, name in (("Finished without errors", GREEN, "user-ok"),
                                     ("Finished with error(s)", AMBER, "user-warn"),
                                     ("Finished with fatal error", RED, "user-failed")):
            with self.subTest(status=status):
                report = os.path.join(OUTPUT, name + ".htm")
                r = run_generator(EXE, demo_user_input(self.dir, status), os.path.join(
                    JOBS, "UserRepJobTemplate.htm"), report)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.render(report, name, ["Nightly warehouse load", status,
                                           "2026 Dec 21 01:00:00"], colour)


if __name__ == "__main__":
    unittest.main()
