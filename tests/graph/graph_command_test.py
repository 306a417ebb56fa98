"""`zeljob --graph <job file>` as a real program: the SVG on standard output and nothing else.

Environment: ZELJOB (the program), ZELJOB_EXAMPLES (the examples folder), ZELJOB_REGISTRY,
ZELJOB_GRAPHVIZ_MODULE (the build's Graphviz module), ZELJOB_STALE_GRAPHVIZ_MODULE (one that
belongs to another build).
"""

import glob
import os
import re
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

    def test_layout_falls_back_without_the_graphviz_module(self):
        # A copy of the program in a prefix of its own, with this build's Graphviz module, none,
        # a file that is no shared object, or the module of another build: only the first lays
        # the job out with dot; the others draw the layered layout, and nothing is said.
        prefix = os.path.join(self.dir, "prefix")
        modules = os.path.join(prefix, "lib", "zeljob", "modules")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(modules)
        program = os.path.join(prefix, "bin", "zeljob")
        shutil.copy2(EXE, program)
        module = os.path.join(modules, "zeljob-graphviz.so")
        cases = [
            ("this build's module", os.environ["ZELJOB_GRAPHVIZ_MODULE"], None, True),
            ("missing", None, None, False),
            ("no shared object", None, b"not a module\n", False),
            ("another build's module", os.environ["ZELJOB_STALE_GRAPHVIZ_MODULE"], None, False),
        ]
        svgs = {}
        for what, library, content, dot in cases:
            with self.subTest(what):
                if os.path.exists(module):
                    os.remove(module)
                if library:
                    shutil.copy2(library, module)
                if content:
                    with open(module, "wb") as f:
                        f.write(content)
                # The loader's record in files of its own, so that standard error stays the
                # program's.
                record = os.path.join(self.dir, what.replace(" ", "-").replace("'", ""))
                p = subprocess.run([program, "--graph", EXAMPLE], cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                   env=environment(LD_DEBUG="files", LD_DEBUG_OUTPUT=record))
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(p.stderr, b"")
                self.assertEqual(len(self.line_groups(p.stdout)), 8)
                loaded = ""
                for name in glob.glob(glob.escape(record) + ".*"):
                    with open(name, errors="replace") as f:
                        loaded += f.read()
                self.assertIn("file=libc.so", loaded)
                self.assertEqual("file=libgvc.so" in loaded, dot)
                svgs[what] = p.stdout.decode()
        # The build tree's program draws the same as the copy with its module.
        p = self.run_zeljob("--graph", EXAMPLE)
        self.assertEqual(p.stdout.decode(), svgs["this build's module"])
        fallbacks = {svgs[what] for what, _, _, dot in cases if not dot}
        self.assertEqual(len(fallbacks), 1)
        layered = fallbacks.pop()
        self.assertNotEqual(layered, svgs["this build's module"])
        # The layered layout routes every arrow as one curve; dot's arrows bend round boxes.
        def curves(svg):
            arrows = [g for g in ET.fromstring(svg).iter(SVG + "g") if g.get("class") == "arrows"]
            return [(len(re.findall(r"-?[0-9.]+,-?[0-9.]+", path.get("d"))) - 1) // 3
                    for path in arrows[0].iter(SVG + "path")]
        self.assertTrue(curves(layered))
        self.assertEqual(set(curves(layered)), {1})
        self.assertNotEqual(set(curves(svgs["this build's module"])), {1})

    def test_full_standard_output_is_a_failure(self):
        with open("/dev/full", "wb") as full:
            p = self.run_zeljob("--graph", EXAMPLE, stdout=full)
        self.assertEqual(p.returncode, 1)
        self.assertIn("could not be written to standard output", p.stderr.decode())


if __name__ == "__main__":
    unittest.main()
