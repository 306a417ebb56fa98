"""Runs a small real job with the zeljob program (User Batchfile lines written by the test), so
that the engine writes the report inputs and calls RepBuilder.exe with the templates of the
build tree; then checks both reports and opens them in headless Chromium. Screenshots and the
reports stay in ZELJOB_TEST_OUTPUT/real-run/.

Environment: ZELJOB_BIN (the zeljob program), ZELJOB_REGISTRY, ZELJOB_TEST_OUTPUT, CHROMIUM.
"""

import datetime
import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from xml.sax.saxutils import quoteattr

from render_test import AMBER, RED, chromium, colour_count, png_pixels
from report_fixtures import parse_html

ZELJOB = os.environ["ZELJOB_BIN"]
OUTPUT = os.path.join(os.environ["ZELJOB_TEST_OUTPUT"], "real-run")
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")

OK_SCRIPT = """#!/bin/sh
echo "step $1: loaded 1200 rows <script>alert(1)</script> & committed" > "$2"
printf 'ok\\r\\n' > "$3"
"""
FAIL_SCRIPT = """#!/bin/sh
echo "step $1: ERROR table locked" > "$2"
printf 'failure\\r\\n' > "$3"
"""
FLAKY_SCRIPT = """#!/bin/sh
# Fails on its first attempt and succeeds on the next ones.
n=$(cat "$2.count" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > "$2.count"
if [ "$n" -eq 1 ]; then echo "attempt $n: deadlock" > "$2"; printf 'failure\\r\\n' > "$3"
else echo "attempt $n: loaded" > "$2"; printf 'ok\\r\\n' > "$3"; fi
"""


class RealRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(ZELJOB, os.X_OK):
            raise unittest.SkipTest(f"{ZELJOB} is not built")
        cls.dir = tempfile.mkdtemp(prefix="repbuilder-realrun-")
        shutil.rmtree(OUTPUT, True)
        os.makedirs(OUTPUT)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def script(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def line(self, nr, description, script, wait="", skip_on_error="", repeat_on_error=""):
        log, status = (os.path.join(self.dir, f"{kind}{nr}.txt") for kind in ("log", "status"))
        attrs = [("batch_line", nr), ("batch_line_description", description),
                 ("batch_line_type", "User Batchfile"), ("options", f"{nr} {log} {status}"),
                 ("wait", wait), ("stop_on_error", "false"), ("active", "true"),
                 ("own_batch_file", script), ("int_log_file", log), ("int_err_file", status),
                 ("skip_on_error", skip_on_error), ("skip_on_success", ""),
                 ("repeat_on_error", repeat_on_error), ("repeat_on_success", "")]
        return "<BatchLine " + " ".join(f"{k}={quoteattr(v)}" for k, v in attrs) + "/>"

    def test_reports_of_a_real_run(self):
        ok, fail, flaky = (self.script(n, t) for n, t in (
            ("ok.sh", OK_SCRIPT), ("fail.sh", FAIL_SCRIPT), ("flaky.sh", FLAKY_SCRIPT)))
        admin, user = os.path.join(OUTPUT, "admin.htm"), os.path.join(OUTPUT, "user.htm")
        runs = os.path.join(self.dir, "runs")
        os.mkdir(runs)
        job = os.path.join(self.dir, "Nightly demo.xml")
        with open(job, "w") as f:
            f.write(f"<DUZUVAZO_Job_specification Description={quoteattr('Nightly <demo> load')} "
                    f"LogFile={quoteattr(admin)} UserFile={quoteattr(user)} "
                    f"TempLogDir={quoteattr(runs)}><BatchLines>"
                    + self.line("10", "Load customers", ok)
                    + self.line("20", "Load orders", fail, wait="10", skip_on_error="30")
                    + self.line("30", "Refresh aggregates", ok, wait="20")
                    + self.line("40", "Load products", flaky, wait="10", repeat_on_error="40")
                    + "</BatchLines></DUZUVAZO_Job_specification>")
        env = dict(os.environ, ZELJOB_EVENTLOG_SOCKET=os.path.join(self.dir, "no-syslog"))
        r = subprocess.run([ZELJOB, job], capture_output=True, text=True, env=env, timeout=240)
        self.assertEqual(r.returncode, 1, r.stderr)  # "Finished with error(s)"
        self.assertEqual(len(glob.glob(os.path.join(runs, "*", "*_RepDef.txt"))), 1)

        doc = parse_html(open(admin, encoding="utf-8").read())
        self.assertEqual(doc.find("h1").text(), "Nightly <demo> load")
        self.assertEqual(doc.find("div", "result").text(), "FAILED")
        sections = doc.find_all("section", "job-line")
        self.assertEqual([p.find("a").text() for p in doc.find("ul", "problems").find_all("li")],
                         ["Load orders (User Batchfile)", "Load products (User Batchfile)"])
        self.assertEqual([s.find("h2").text() for s in sections],
                         ["OK Load customers (User Batchfile)",
                          "FAILED Load orders (User Batchfile)",
                          "SKIPPED Refresh aggregates (User Batchfile)",
                          "FAILED Load products (User Batchfile)"])
        self.assertIn("<script>alert(1)</script> & committed",
                      sections[0].find("pre", "include").text())
        self.assertEqual(doc.find_all("script"), [])
        retries = sections[3].find_all("div", "retry")
        self.assertGreaterEqual(len(retries), 1)
        self.assertIn("ok", retries[-1].classes())
        bars = doc.find("svg", "timeline").find_all("rect", "bar")
        self.assertEqual(len(bars), 3 + len(retries))

        udoc = parse_html(open(user, encoding="utf-8").read())
        self.assertEqual(udoc.find("div", "result").text(), "Finished with error(s)")
        self.assertIsNone(udoc.find("pre"))

        if not os.access(CHROMIUM, os.X_OK):
            self.skipTest(f"{CHROMIUM} is not installed")
        for report, name, colour, text in ((admin, "admin", RED, "Load products"),
                                           (user, "user", AMBER, "Finished with error(s)")):
            shot = os.path.join(OUTPUT, name + ".png")
            c = chromium("file://" + report, f"--screenshot={shot}")
            self.assertEqual(c.returncode, 0, c.stderr[-2000:])
            self.assertNotIn("Uncaught", c.stderr)
            self.assertNotIn("ERROR:CONSOLE", c.stderr)
            self.assertGreater(colour_count(png_pixels(shot, 400)[2], colour), 2000)
            c = chromium("file://" + report, "--dump-dom")
            self.assertIn(text, parse_html(c.stdout).find("body").text())

    def test_run_over_a_change_of_clock(self):
        # A zone whose summer time ends a few seconds from now, and a line that runs until that
        # has passed: the clock goes back an hour while it runs.
        change = int(time.time()) + 3
        summer = time.gmtime(change + 7200)  # the end of summer time is given in summer time
        if summer.tm_yday == 1 and summer.tm_hour < 2:
            self.skipTest("the rule below cannot end summer time in the year's first hours")
        zone = "CET-1CEST,0/0,%d/%02d:%02d:%02d" % (summer.tm_yday - 1, summer.tm_hour,
                                                    summer.tm_min, summer.tm_sec)
        waiter = self.script("past-change.sh", f"""#!/bin/sh
while [ "$(date +%s)" -le {change} ]; do sleep 0.1; done
echo "step $1: done" > "$2"
printf 'ok\\r\\n' > "$3"
""")
        folder = os.path.join(self.dir, "change")
        runs = os.path.join(folder, "runs")
        os.makedirs(runs)
        admin = os.path.join(OUTPUT, "change-admin.htm")
        job = os.path.join(folder, "change.xml")
        with open(job, "w") as f:
            f.write(f"<DUZUVAZO_Job_specification Description=\"Over the change\" "
                    f"LogFile={quoteattr(admin)} UserFile={quoteattr(admin + '.user.htm')} "
                    f"TempLogDir={quoteattr(runs)}><BatchLines>" + self.line("10", "Wait", waiter)
                    + "</BatchLines></DUZUVAZO_Job_specification>")
        env = dict(os.environ, TZ=zone, LC_ALL="C.UTF-8",
                   ZELJOB_EVENTLOG_SOCKET=os.path.join(self.dir, "no-syslog"))
        r = subprocess.run([ZELJOB, job], capture_output=True, text=True, env=env, timeout=240)
        self.assertEqual(r.returncode, 0, r.stderr)
        [rep_def] = glob.glob(os.path.join(runs, "*", "*_RepDef.txt"))
        fields = {}
        with open(rep_def, encoding="utf-8") as f:
            for line in f.read().splitlines():
                label, _, value = line.partition("\t: ")
                fields.setdefault(label.strip(), value)  # the job's lines come first
        # The inputs hold the texts alone; the instants are in the run record beside them.
        self.assertEqual([k for k in fields if "Instant" in k], [])
        with open(rep_def[:-len("_RepDef.txt")] + "_Run.json", encoding="utf-8") as f:
            record = json.load(f)

        def instant(stamp):
            return int(datetime.datetime.fromisoformat(stamp).timestamp())

        start, end = instant(record["start"]), instant(record["reported_end"])
        if start > change:
            self.skipTest("the run started only after the change of clock")
        self.assertGreater(end, change)
        # The texts read an hour back in time, the instants a few seconds on.
        # (Read whole, as wall-clock readings: near midnight the hour back is the day before.)
        def reading(text):
            return datetime.datetime.strptime(text, "%Y %b %d %H:%M:%S")

        self.assertLess(reading(fields["End Time Job"]), reading(fields["Start Time Job"]))
        def seconds(a, b):
            return "%d:%02d:%02d" % ((b - a) // 3600, (b - a) % 3600 // 60, (b - a) % 60)

        with open(admin, encoding="utf-8") as f:
            doc = parse_html(f.read())
        job_table = doc.find("table", "job").text()
        self.assertIn("Duration" + seconds(start, end), job_table)
        times = doc.find("dl", "times")
        names = [n.text() for n in times.find_all("dt")]
        line_start, line_end = (instant(record["lines"][0][k]) for k in ("start", "end"))
        self.assertEqual(times.find_all("dd")[names.index("Duration")].text(),
                         seconds(line_start, line_end))
        self.assertGreater(float(doc.find("svg", "timeline").find("rect", "bar").attrs["width"]),
                           2.0)


if __name__ == "__main__":
    unittest.main()
