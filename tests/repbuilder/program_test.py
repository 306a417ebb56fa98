"""Runs the real RepBuilder.exe on report input files and checks the structure of the HTML.

Environment: REPBUILDER (the program), ZELJOB_JOBS_DIR (the folder with the two templates).
"""

import calendar
import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from report_fixtures import (block, demo_admin_input, demo_user_input, head, parse_html,
                             record_line, run_generator, write_input, write_record)

EXE = os.environ["REPBUILDER"]
JOBS = os.environ["ZELJOB_JOBS_DIR"]
ADMIN_TEMPLATE = os.path.join(JOBS, "AdminRepJobTemplate.htm")
USER_TEMPLATE = os.path.join(JOBS, "UserRepJobTemplate.htm")
D = "2026 Dec 21"


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="repbuilder-prog-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def file(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return self.path(name)

    def build(self, lines, template=ADMIN_TEMPLATE, line_end="\r\n", env=None):
        write_input(self.path("in.txt"), lines, line_end)
        report = self.path("report.htm")
        r = run_generator(EXE, self.path("in.txt"), template, report, env)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(report, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-8")  # strict: the page must be valid UTF-8
        return parse_html(text), text

    def sections(self, doc):
        return doc.find_all("section", "job-line")


class AdminReport(Base):
    def test_demo_run_has_every_part(self):
        input_path = demo_admin_input(self.dir)
        report = self.path("admin.htm")
        r = run_generator(EXE, input_path, ADMIN_TEMPLATE, report)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        doc = parse_html(open(report, encoding="utf-8").read())
        self.assertEqual(doc.find("h1").text(), "Nightly warehouse load")
        result = doc.find("div", "result")
        self.assertEqual(result.text(), "OK after retry")
        self.assertIn("warn", result.classes())
        header = doc.find("header").text()
        for text in (f"{D} 01:00:00", f"{D} 01:40:00", "0:40:00",
                     "4 job lines, 1 retry; outcomes: 3 OK, 1 FAILED, 1 SKIPPED"):
            self.assertIn(text, header)

        sections = self.sections(doc)
        problems = doc.find("ul", "problems").find_all("li")
        self.assertEqual([(p.text(), p.classes()) for p in problems],
                         [("Load customers (Stage Loader) OK after 1 retry", ["warn"])])
        self.assertEqual(problems[0].find("a").attrs["href"], "#" + sections[0].attrs["id"])
        self.assertEqual([s.find("h2").text() for s in sections],
                         ["FAILED Load customers (Stage Loader)",
                          "SKIPPED Refresh sales (Refresh Aggregates)",
                          "OK Score model (Run Quillon script)", "OK Export (User Batchfile)"])
        self.assertEqual([s.classes()[1:] for s in sections],
                         [["failed", "recovered"], ["skipped"], ["ok"], ["ok"]])

        # The retry copy sits inside the line it repeats, with its own badge and times.
        retries = sections[0].find_all("div", "retry")
        self.assertEqual(len(retries), 1)
        self.assertEqual(retries[0].find("h3").text(), "OK Retry 1 of the line above")
        self.assertIn(f"{D} 01:05:10", retries[0].find("dl", "times").text())
        self.assertIn("loaded 1200 rows", retries[0].find("pre", "include").text())

        skipped = sections[1]
        self.assertIsNone(skipped.find("pre"))
        self.assertIsNone(skipped.find("dl"))
        self.assertIn("did not run", skipped.find("p", "note").text())

        quillon = sections[2]
        self.assertEqual(quillon.find("pre", "include").text(), "scored 1200 customers\n")
        link = quillon.find("p", "link").find("a")
        self.assertEqual(link.text(), "Detailed Logfile info can be found here")
        self.assertEqual(link.attrs["href"], "l30%20log.txt")  # beside the report: relative
        self.assertTrue(os.path.exists(os.path.join(self.dir, "l30 log.txt")))

        missing = sections[3].find("p", "missing")
        self.assertIn("could not be read (No such file or directory)", missing.text())

        # Timeline: one bar per block that ran, in input order, coloured by outcome.
        bars = doc.find("svg", "timeline").find_all("rect", "bar")
        self.assertEqual([(b.attrs["data-block"], b.classes()[1]) for b in bars],
                         [("1", "failed"), ("2", "ok"), ("4", "ok"), ("5", "ok")])
        widths = [float(b.attrs["width"]) for b in bars]
        self.assertAlmostEqual(widths[2] / widths[0], 4.0, delta=0.05)  # 20 min against 5
        xs = [float(b.attrs["x"]) for b in bars]
        self.assertEqual(xs, sorted(xs))
        self.assertIn("Load customers (Stage Loader): 2026 Dec 21 01:00:00",
                      bars[0].find("title").text())

    def test_log_markup_shows_as_text(self):
        self.file("evil.log", "<script>alert(1)</script><img src=x onerror=alert(2)>\n")
        doc, text = self.build(
            head('<script>alert("d")</script>', f"{D} 01:00:00", f"{D} 01:01:00")
            + block("<b>bold</b> & co (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:01:00",
                    self.path("evil.log"), link=self.path('x"><script>.txt')))
        self.assertEqual(doc.find_all("script"), [])
        self.assertEqual(doc.find_all("img"), [])
        self.assertEqual(doc.find_all("b"), [])
        self.assertEqual(doc.find("h1").text(), '<script>alert("d")</script>')
        self.assertIn("<img src=x onerror=alert(2)>", doc.find("pre", "include").text())
        self.assertEqual(doc.find("p", "link").find("a").attrs["href"],
                         "x%22%3E%3Cscript%3E.txt")

    def test_report_is_self_contained(self):
        _, text = self.build(head("d", f"{D} 01:00:00", f"{D} 01:01:00")
                             + block("A (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:01:00",
                                     "/no/such/file"))
        doc = parse_html(text)
        self.assertEqual(doc.find_all("script") + doc.find_all("link") + doc.find_all("iframe"),
                         [])
        for node in doc.find_all():
            for name in ("src", "href", "style"):
                value = node.attrs.get(name) or ""
                self.assertNotRegex(value, r"(?i)https?:|//|url\(", (node.tag, name))
        self.assertNotIn("@import", text)
        self.assertNotIn("{{", text)

    def test_failed_twice_then_ok(self):
        lines = head("d", f"{D} 01:00:00", f"{D} 02:00:00")
        for heading, outcome, minute in (("L (Stage Loader)", "FAILED", 0), ("Retry ", "FAILED", 10),
                                         ("Retry ", "OK", 20)):
            lines += block(heading, outcome, f"{D} 01:{minute:02}:00", f"{D} 01:{minute + 5:02}:00",
                           self.file(f"l{minute}.log", f"attempt {minute}\n"))
        doc, _ = self.build(lines)
        self.assertEqual(doc.find("div", "result").text(), "OK after retry")
        [line] = self.sections(doc)
        self.assertEqual([r.find("h3").text() for r in line.find_all("div", "retry")],
                         ["FAILED Retry 1 of the line above", "OK Retry 2 of the line above"])

    def test_failed_line_fails_the_report(self):
        doc, _ = self.build(head("d", f"{D} 01:00:00", f"{D} 02:00:00")
                            + block("A (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:10:00", "")
                            + block("B (Stage Loader)", "FAILED", f"{D} 01:10:00", f"{D} 01:20:00",
                                    ""))
        result = doc.find("div", "result")
        self.assertEqual((result.text(), result.classes()), ("FAILED", ["result", "failed"]))
        self.assertEqual(doc.find("p", "detail").text(), "1 job line did not end OK.")
        self.assertEqual([p.text() for p in doc.find("ul", "problems").find_all("li")],
                         ["B (Stage Loader) FAILED"])

    def test_empty_run(self):
        doc, _ = self.build(head("Nothing to do", f"{D} 01:00:00", f"{D} 01:00:01"))
        self.assertEqual(doc.find("div", "result").text(), "OK")
        self.assertIsNone(doc.find("ul", "problems"))
        self.assertEqual(self.sections(doc), [])
        self.assertIsNone(doc.find("svg"))
        notes = " ".join(n.text() for n in doc.find_all("p", "note"))
        self.assertIn("No timeline", notes)
        self.assertIn("No job line ran", notes)

    def test_lf_input_gives_the_same_report(self):
        lines = head("d", f"{D} 01:00:00", f"{D} 01:01:00") + block(
            "A (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:01:00", self.file("a", "x\r\n"))
        _, crlf = self.build(lines)
        _, lf = self.build(lines, line_end="\n")
        self.assertEqual(crlf, lf)

    def test_unreadable_time_leaves_its_bar_out(self):
        doc, _ = self.build(head("d", "yesterday", "today")
                            + block("A (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:01:00", "")
                            + block("B (Stage Loader)", "OK", "2026 Foo 21 01:00:00",
                                    f"{D} 01:01:00", ""))
        self.assertEqual(len(doc.find("svg").find_all("rect", "bar")), 1)
        self.assertIn("Durationunknown", doc.find("table", "job").text())
        self.assertIn("1 job line has no readable start and end time",
                      " ".join(n.text() for n in doc.find_all("p", "note")))

    def test_invalid_utf8_in_logs_and_input_is_replaced(self):
        self.file("bin.log", b"ok \xff\xfe\x00 caf\xc3\xa9 \xe2\x82\n")
        doc, text = self.build([l.encode() for l in head("d", f"{D} 01:00:00", f"{D} 01:01:00")]
                               + [b"<Heading>", b"Caf\xe9 (Stage Loader)  :  OK",
                                  b"<FileSummary>", b"</FileSummary>", b"<FileInclude>",
                                  self.path("bin.log").encode()])
        self.assertEqual(doc.find("pre", "include").text(),
                         "ok \ufffd\ufffd\ufffd caf\u00e9 \ufffd\ufffd\n")
        self.assertEqual(self.sections(doc)[0].find("h2").text(), "OK Caf\ufffd (Stage Loader)")

    def test_huge_include_shows_head_and_tail(self):
        big = self.file("huge.log", "first line\n" + "filler line\n" * 1000)
        with open(big, "r+b") as f:
            f.truncate(4 << 30)  # 4 GiB with a hole
            f.seek((4 << 30) - 10)
            f.write(b"last line\n")
        doc, text = self.build(head("d", f"{D} 01:00:00", f"{D} 01:01:00")
                               + block("A (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:01:00",
                                       big))
        self.assertLess(len(text), 200_000)
        pres = doc.find_all("pre", "include")
        self.assertEqual(len(pres), 2)
        self.assertTrue(pres[0].text().startswith("first line\nfiller line\n"))
        self.assertTrue(pres[1].text().endswith("last line\n"))
        self.assertRegex(doc.find("p", "cut").text(), r"[\d,]+ of 4,294,967,296 bytes left out")

    def test_month_names_of_the_locale(self):
        locales = os.path.join(self.dir, "locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                               os.path.join(locales, "de_DE.UTF-8")], capture_output=True)
        if made.returncode not in (0, 1) or not os.path.isdir(os.path.join(locales, "de_DE.UTF-8")):
            self.skipTest("localedef cannot make de_DE.UTF-8 here")
        lines = head("d", "2026 Dez 21 01:00:00", "2026 Dez 21 01:30:00") + block(
            "A (Stage Loader)", "OK", "2026 Dez 21 01:00:00", "2026 Dez 21 01:30:00", "")
        german = dict(os.environ, LOCPATH=locales, LC_ALL="de_DE.UTF-8")
        doc, text = self.build(lines, env=german)
        [bar] = doc.find("svg").find_all("rect", "bar")
        for name in ("x", "y", "width", "height"):
            float(bar.attrs[name])  # a decimal point, not the German comma
        self.assertRegex(doc.find("svg").attrs["viewbox"], r"^0 0 \d+\.\d \d+\.\d$")
        self.assertIn("0:30:00", doc.find("table", "job").text())
        # The same text under another locale is no time text: no bar, still a report.
        doc, _ = self.build(lines, env=dict(os.environ, LC_ALL="C"))
        self.assertIsNone(doc.find("svg"))


def utc(text):
    """Seconds since the epoch of a "yyyy-mm-dd hh:mm" UTC time."""
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M"))


BERLIN = dict(os.environ, LC_ALL="C.UTF-8", TZ="Europe/Berlin")


class DaylightSaving(Base):
    """Europe/Berlin puts its clocks back from 03:00 to 02:00 on 2026-10-25 (01:00 UTC), so that
    02:00 to 02:59 comes twice, and forward from 02:00 to 03:00 on 2026-03-29. The inputs hold
    only the texts; the instants come from the run record beside them."""

    RUN = "TarkJob~7"
    # Load orders runs 02:10 summer time to 02:20 winter time, Load customers 02:30 summer time
    # to 02:10 winter time: texts that alone cannot tell which 02:10 they mean.
    AUTUMN = {
        "job": ("2026 Oct 25 01:30:00", "2026 Oct 25 03:30:00",
                (utc("2026-10-24 23:30"), utc("2026-10-25 02:30"))),
        "orders": ("2026 Oct 25 02:10:00", "2026 Oct 25 02:20:00",
                   (utc("2026-10-25 00:10"), utc("2026-10-25 01:20"))),
        "customers": ("2026 Oct 25 02:30:00", "2026 Oct 25 02:10:00",
                      (utc("2026-10-25 00:30"), utc("2026-10-25 01:10"))),
    }

    def autumn_input(self):
        (js, je, _), (os_, oe, _), (cs, ce, _) = (self.AUTUMN[k] for k in
                                                   ("job", "orders", "customers"))
        return (head("d", js, je) + block("Load orders (Stage Loader)", "OK", os_, oe, "")
                + block("Load customers (Stage Loader)", "OK", cs, ce, ""))

    def autumn_record(self, shift=0, state="ok", **changes):
        job, orders, customers = ((t + shift for t in self.AUTUMN[k][2]) for k in
                                  ("job", "orders", "customers"))
        return write_record(self.dir, self.RUN, tuple(job),
                            [record_line(10, "Load orders", "Stage Loader", state, tuple(orders)),
                             record_line(20, "Load customers", "Stage Loader", state,
                                         tuple(customers))], changes)

    def build_run(self, lines, name="_RepDef.txt"):
        """The report of the input "<run id>_RepDef.txt" beside the record, and the generator's
        standard error."""
        input_path = self.path(self.RUN + name)
        write_input(input_path, lines)
        report = self.path("report.htm")
        r = run_generator(EXE, input_path, ADMIN_TEMPLATE, report, BERLIN)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(report, encoding="utf-8") as f:
            return parse_html(f.read()), r.stderr

    def durations(self, doc):
        """The job's duration, then each block's."""
        job = doc.find("table", "job").text()
        found = [re.search(r"Duration(\S+)", job).group(1)]
        for dl in doc.find_all("dl", "times"):
            names = [n.text() for n in dl.find_all("dt")]
            found.append(dl.find_all("dd")[names.index("Duration")].text())
        return found

    def test_autumn_durations_and_timeline_follow_the_record(self):
        self.autumn_record()
        doc, err = self.build_run(self.autumn_input())
        self.assertEqual(err, "")
        self.assertEqual(self.durations(doc), ["3:00:00", "1:10:00", "0:40:00"])
        svg = doc.find("svg", "timeline")
        orders, customers = svg.find_all("rect", "bar")
        x = lambda b: float(b.attrs["x"])
        w = lambda b: float(b.attrs["width"])
        self.assertAlmostEqual(w(customers) / w(orders), 40 / 70, delta=0.01)
        # Load customers starts 20 minutes after Load orders, not 20 minutes after it ends.
        self.assertAlmostEqual((x(customers) - x(orders)) / w(orders), 20 / 70, delta=0.01)
        self.assertIn("(1:10:00)", orders.find("title").text())
        # The repeated hour's ticks say which clock they are on.
        ticks = [t.text() for t in svg.find_all("text") if re.match(r"\d\d:\d\d", t.text())]
        self.assertEqual(ticks, ["01:30 CEST", "02:00 CEST", "02:30 CEST", "02:00 CET",
                                 "02:30 CET", "03:00 CET", "03:30 CET"])

    def test_end_users_input_takes_the_job_times_from_the_record(self):
        (js, je, span) = self.AUTUMN["job"]
        # An hour and forty minutes over the change: the texts alone read forty minutes.
        end = span[0] + 6000
        write_record(self.dir, self.RUN, (span[0], end))
        lines = head("d", js, "2026 Oct 25 02:10:00", "Finished without errors")
        for record in (True, False):
            with self.subTest(record=record):
                if not record:
                    os.unlink(self.path(self.RUN + "_Run.json"))
                doc, _ = self.build_run(lines, "_UserDef.txt")
                self.assertEqual(self.durations(doc)[0], "1:40:00" if record else "0:40:00")

    def test_spring_change(self):
        # 01:50 winter time to 03:10 summer time: twenty minutes, with a record or without.
        job = ("2026 Mar 29 01:50:00", "2026 Mar 29 03:10:00")
        span = (utc("2026-03-29 00:50"), utc("2026-03-29 01:10"))
        lines = head("d", *job) + block("A (Stage Loader)", "OK", *job, "")
        for record in (True, False):
            with self.subTest(record=record):
                if record:
                    write_record(self.dir, self.RUN, span,
                                 [record_line(10, "A", "Stage Loader", "ok", span)])
                else:
                    os.unlink(self.path(self.RUN + "_Run.json"))
                doc, _ = self.build_run(lines)
                self.assertEqual(self.durations(doc), ["0:20:00", "0:20:00"])
                self.assertEqual(len(doc.find("svg", "timeline").find_all("rect", "bar")), 1)

    def test_without_a_usable_record_the_texts_give_the_times(self):
        # Texts outside the repeated hour are exact; inside it both ends of a block read alike,
        # so Load orders reads ten minutes and Load customers, which "ends" before it starts,
        # none.
        record = self.path(self.RUN + "_Run.json")

        def link():
            os.symlink(self.autumn_record(), record + ".real")
            os.rename(record + ".real", record)

        def too_large():
            with open(record, "wb") as f:
                f.truncate((64 << 20) + 1)  # sparse: nothing is written

        cases = [
            ("no record", lambda: None, None),
            ("another run's", lambda: self.autumn_record(run_id="TarkJob~8"), "TarkJob~8"),
            ("another format", lambda: self.autumn_record(format="other"), "no run record"),
            ("another version", lambda: self.autumn_record(version=2), "another version"),
            ("no JSON", lambda: open(record, "w").write("{"), "no run record"),
            # A record that breaks a rule of the record is not used, not even in part.
            ("a state with no record word", lambda: self.autumn_record(state="done"),
             "it is no valid run record: lines[0].state is not one of: waiting, running, ok"),
            ("a link to a record", link, "symbolic link"),
            ("a FIFO", lambda: os.mkfifo(record), "no regular file"),
            ("a folder", lambda: os.mkdir(record), "a folder"),
            ("too large", too_large, "larger than 67108864 bytes"),
            # Read, but nothing in it names the texts: stamps of another zone, or lines whose
            # outcomes are not the blocks'.
            ("an hour off", lambda: self.autumn_record(shift=3600), None),
            ("other outcomes", lambda: self.autumn_record(state="failed"), None),
        ]
        for name, make, warning in cases:
            with self.subTest(name):
                shutil.rmtree(self.dir)
                os.mkdir(self.dir)
                make()
                doc, err = self.build_run(self.autumn_input())
                self.assertEqual(self.durations(doc), ["3:00:00", "0:10:00", "0:00:00"])
                self.assertEqual(len(doc.find("svg", "timeline").find_all("rect", "bar")), 2)
                if warning is None:
                    self.assertEqual(err, "")
                else:
                    self.assertIn(f"the run record \"{record}\" is not used", err)
                    self.assertIn(warning, err)


class UserReport(Base):
    def test_status_texts_and_colours(self):
        for status, cls in (("Finished without errors", "ok"), ("Finished with error(s)", "warn"),
                            ("Finished with fatal error", "failed")):
            with self.subTest(status=status):
                demo_user_input(self.dir, status)
                report = self.path("user.htm")
                r = run_generator(EXE, self.path("TarkJob~42_UserDef.txt"), USER_TEMPLATE, report)
                self.assertEqual(r.returncode, 0, r.stderr)
                doc = parse_html(open(report, encoding="utf-8").read())
                result = doc.find("div", "result")
                self.assertEqual(result.text(), status)
                self.assertEqual(result.classes(), ["result", cls])
                self.assertEqual(doc.find("h1").text(), "Nightly warehouse load")
                times = doc.find("table", "times").text()
                self.assertIn(f"{D} 01:00:00", times)
                self.assertIn(f"{D} 01:40:00", times)
                # Nothing technical.
                self.assertIsNone(doc.find("pre"))
                self.assertIsNone(doc.find("svg"))
                self.assertEqual(doc.find_all("section"), [])


class BadInput(Base):
    def expect_failure(self, args, message, status=2):
        report = self.path("report.htm")
        r = subprocess.run([EXE] + args, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, status, r.stderr)
        self.assertIn(message, r.stderr)
        return r

    def test_missing_input_template_or_arguments(self):
        good = demo_user_input(self.dir)
        report = self.path("report.htm")
        self.expect_failure([self.path("nope.txt"), USER_TEMPLATE, report],
                            "cannot open the input file")
        self.expect_failure([good, self.path("nope.htm"), report], "cannot read the template")
        self.expect_failure([good, USER_TEMPLATE], "usage: RepBuilder.exe", status=1)
        self.assertFalse(os.path.exists(report))

    def test_no_markers_and_binary_input(self):
        report = self.path("report.htm")
        self.file("old.htm", "yesterday's report")
        for name, data in (("text.txt", "Job Description\t: x\r\nsome words\r\n"),
                           ("binary.txt", os.urandom(4096).replace(b"<", b"")),
                           ("empty.txt", b"")):
            with self.subTest(name):
                self.expect_failure([self.file(name, data), ADMIN_TEMPLATE, report],
                                    "no \"<ReportInfo>\" line")
                self.expect_failure([self.file(name, data), ADMIN_TEMPLATE, self.path("old.htm")],
                                    "no \"<ReportInfo>\" line")
        self.assertFalse(os.path.exists(report))
        self.assertEqual(open(self.path("old.htm")).read(), "yesterday's report")

    def test_unwritable_report_path(self):
        good = demo_user_input(self.dir)
        os.mkdir(self.path("folder"))
        self.file("plain", "x")
        before = sorted(os.listdir(self.dir))
        for report in (self.path("missing/user.htm"), self.path("folder"),
                       self.path("plain/user.htm")):
            with self.subTest(report):
                r = self.expect_failure([good, USER_TEMPLATE, report], report)
        self.assertEqual(sorted(os.listdir(self.dir)), before)  # no half or temporary file
        self.assertEqual(os.listdir(self.path("folder")), [])

    def test_placeholders_in_run_texts_are_not_expanded(self):
        doc, text = self.build(head("{{LINES}} {{TIMELINE}}", "{{RESULT}}", f"{D} 01:00:00"))
        self.assertEqual(doc.find("h1").text(), "{{LINES}} {{TIMELINE}}")

    def test_unknown_placeholder_is_kept_and_reported(self):
        template = self.file("t.htm", "<!DOCTYPE html><html><body><p>{{RESLUT}}</p>"
                                      "<p>{{RESULT}}</p></body></html>")
        write_input(self.path("in.txt"), head("d", "a", "b", "Finished without errors"))
        r = run_generator(EXE, self.path("in.txt"), template, self.path("r.htm"))
        self.assertEqual(r.returncode, 0)
        self.assertIn("unknown placeholder {{RESLUT}}", r.stderr)
        self.assertIn("<p>{{RESLUT}}</p><p>Finished without errors</p>",
                      open(self.path("r.htm")).read())


class KilledWrite(Base):
    """A generator killed while it writes leaves its temporary file; the next one removes it,
    and nothing else."""

    def test_next_run_removes_what_a_killed_one_left(self):
        log = self.file("shared.log", "row <x> & done\n" * 300)
        lines = head("Killed run", f"{D} 01:00:00", f"{D} 02:00:00")
        for i in range(20000):  # a report of over 100 MB: written for about a second
            lines += block(f"Line {i} (Stage Loader)", "OK", f"{D} 01:00:00", f"{D} 01:00:09", log)
        write_input(self.path("big.txt"), lines)
        report = self.file("report.htm", "yesterday's report")
        look_alikes = [self.file(name, "not ours") for name in (
            ".report.htm.Ab12Cd", ".report.htm.RepBuilder.Ab12Cd.part", ".other.htm.RepBuilder.Ab12Cd")]
        own = re.compile(r"^\.report\.htm\.RepBuilder\.[A-Za-z0-9]{6}$")

        def temporaries():
            return [n for n in os.listdir(self.dir) if own.match(n)]

        p = subprocess.Popen([EXE, self.path("big.txt"), ADMIN_TEMPLATE, report],
                             stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while not temporaries() and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.001)
        p.send_signal(signal.SIGKILL)
        p.communicate(timeout=60)
        self.assertEqual(p.returncode, -signal.SIGKILL, "it ended before the kill")
        [left] = temporaries()
        self.assertEqual(open(report).read(), "yesterday's report")

        r = run_generator(EXE, demo_admin_input(self.dir), ADMIN_TEMPLATE, report)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(temporaries(), [])
        self.assertIn("Nightly warehouse load", open(report, encoding="utf-8").read())
        for path in look_alikes:
            self.assertEqual(open(path).read(), "not ours")


GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
# Fixed month names and clock, so that the bytes do not depend on the machine.
STABLE_ENV = dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC")


def large_admin_input(folder, count=300):
    """Many blocks of every kind with logs of many sizes: a report of several MB, so that it is
    written out in many pieces."""
    lines = head("Large <run> & more", f"{D} 01:00:00", f"{D} 03:00:00")
    for i in range(count):
        log = os.path.join(folder, f"log{i}.txt")
        with open(log, "w") as f:
            row = f"row {i} <tag> & caf\u00e9 done\n"
            f.write(row * ((i * 997) % 3000))
        start, end = f"{D} 01:{i // 6 % 60:02}:{i % 6 * 10:02}", f"{D} 01:{i // 6 % 60:02}:{i % 6 * 10 + 9:02}"
        outcome = "SKIPPED" if i % 17 == 3 else "FAILED" if i % 11 == 5 else "OK"
        heading = "Retry " if i % 11 == 6 else f"Line {i} (Stage Loader)"
        link = os.path.join(folder, f"detail{i}.txt") if i % 13 == 0 else None
        lines += block(heading, outcome, start, end, log, link)
    path = os.path.join(folder, "TarkJob~7_RepDef.txt")
    write_input(path, lines)
    return path


class SameBytes(Base):
    """The reports of the fixtures, byte for byte (paths of the scratch folder as {DIR}). After a
    deliberate change to the HTML, ZELJOB_UPDATE_GOLDEN=1 writes the new expected files."""

    def report(self, input_path, template):
        report = self.path("report.htm")
        r = run_generator(EXE, input_path, template, report, STABLE_ENV)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(report, "rb") as f:
            return f.read().replace(self.dir.encode(), b"{DIR}")

    def check(self, name, data):
        path = os.path.join(GOLDEN, name)
        if os.environ.get("ZELJOB_UPDATE_GOLDEN") == "1":
            with open(path, "wb") as f:
                f.write(data)
        with open(path, "rb") as f:
            self.assertEqual(data, f.read(), name)

    def test_fixture_reports(self):
        self.check("demo-admin.htm", self.report(demo_admin_input(self.dir), ADMIN_TEMPLATE))
        for status, name in (("Finished without errors", "user-ok.htm"),
                             ("Finished with fatal error", "user-failed.htm")):
            with self.subTest(status):
                self.check(name, self.report(demo_user_input(self.dir, status), USER_TEMPLATE))

    def test_large_report(self):
        data = self.report(large_admin_input(self.dir), ADMIN_TEMPLATE)
        self.assertGreater(len(data), 4 << 20)
        digest = f"{len(data)} {hashlib.sha256(data).hexdigest()}\n".encode()
        self.check("large-admin.size-sha256", digest)


if __name__ == "__main__":
    unittest.main()
