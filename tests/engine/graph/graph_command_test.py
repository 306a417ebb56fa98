"""`zeljob --graph <job file>` as a real program: the SVG on standard output and nothing else.

Environment: ZELJOB (the program), ZELJOB_EXAMPLES (the examples folder), ZELJOB_REGISTRY.
"""

import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

EXE = os.environ["ZELJOB"]
EXAMPLE = os.path.join(os.environ["ZELJOB_EXAMPLES"], "nightly_extraction.xml")
SVG = "{http://www.w3.org/2000/svg}"


def environment(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


class GraphCommand(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zeljob-graph-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_zeljob(self, *args, env=None, stdout=subprocess.PIPE):
        return subprocess.run([EXE, *args], cwd=self.dir, stdout=stdout, stderr=subprocess.PIPE,
                              env=env or environment(), timeout=60)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def line_groups(self, svg_bytes):
        root = ET.fromstring(svg_bytes)  # raises on a document that is not well-formed
        self.assertEqual(root.tag, SVG + "svg")
        return [g for g in root.iter(SVG + "g") if g.get("class", "").startswith("line ")]

    def test_example_job(self):
        before = sorted(os.listdir(self.dir))
        p = self.run_zeljob("--graph", EXAMPLE)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, b"")
        groups = self.line_groups(p.stdout)
        self.assertEqual(len(groups), 8)
        classes = {g.find(SVG + "title").text.split(":")[0].split(" ")[0]: g.get("class") for g in groups}
        self.assertEqual(classes["70"], "line inactive")
        self.assertEqual(classes["10"], "line active")
        # Nothing run, nothing written: no run folder below the job's log folder, no report.
        self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_path_with_blanks_is_the_rest_of_the_text(self):
        shutil.copy(EXAMPLE, os.path.join(self.dir, "my job .xml"))
        p = self.run_zeljob("--graph", "my", "job", ".xml")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(len(self.line_groups(p.stdout)), 8)

    def test_refusals(self):
        self.write("other.xml", "<other/>")
        self.write("broken.xml", "<DUZUVAZO_Job_specification")
        cases = [
            (["--graph", "missing.xml"], "Job file does not exist"),
            (["--graph", "broken.xml"], "Job file does not exist"),
            (["--graph", "other.xml"], "This is no Zel Job Extraction specification file"),
            (["--graph "], "Job file does not exist"),  # an empty path
        ]
        for args, message in cases:
            with self.subTest(args=args):
                p = self.run_zeljob(*args)
                self.assertEqual(p.returncode, 3)
                self.assertEqual(p.stdout, b"")
                err = p.stderr.decode()
                self.assertIn(message, err)
                self.assertIn("cannot be loaded: ", err)  # the reason, on the line after
        self.assertEqual(sorted(os.listdir(self.dir)), ["broken.xml", "other.xml"])

    def test_only_the_exact_prefix_is_the_option(self):
        # Job paths, run as jobs: they do not exist, so the run refuses them.
        for args in (["./--graph", EXAMPLE], ["--graph"], ["--graphx", EXAMPLE]):
            with self.subTest(args=args):
                p = self.run_zeljob(*args)
                self.assertEqual(p.returncode, 3)
                self.assertEqual(p.stdout, b"")
                self.assertIn(" ".join(args), p.stderr.decode())

    def test_no_qt_is_loaded(self):
        self.write("other.xml", "<other/>")
        for args in (["--graph", EXAMPLE], ["--graph", "other.xml"]):
            with self.subTest(args=args):
                p = self.run_zeljob(*args, env=environment(LD_DEBUG="libs"))
                loaded = p.stderr.decode(errors="replace")
                self.assertIn("calling init:", loaded)  # the loader did report
                self.assertNotIn("libQt6", loaded)
                self.assertNotIn("zeljob-windowed", loaded)

    def test_full_standard_output_is_a_failure(self):
        with open("/dev/full", "wb") as full:
            p = self.run_zeljob("--graph", EXAMPLE, stdout=full)
        self.assertEqual(p.returncode, 1)
        self.assertIn("could not be written to standard output", p.stderr.decode())


if __name__ == "__main__":
    unittest.main()
