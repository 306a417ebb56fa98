"""Report input fixtures written as the engine writes them, and a strict HTML tree parser."""

import datetime
import json
import os
import subprocess
from html.parser import HTMLParser

VOID = {"meta", "br", "img", "input", "link", "hr", "area", "base", "col", "embed", "source",
        "track", "wbr"}


class Node:
    def __init__(self, tag, attrs, parent=None):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children = []  # Nodes and strings

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def find_all(self, tag=None, cls=None):
        found = []
        for c in self.children:
            if isinstance(c, Node):
                if (tag is None or c.tag == tag) and (cls is None or cls in c.classes()):
                    found.append(c)
                found.extend(c.find_all(tag, cls))
        return found

    def find(self, tag=None, cls=None):
        nodes = self.find_all(tag, cls)
        return nodes[0] if nodes else None


class StrictTreeBuilder(HTMLParser):
    """Builds a tree and fails on an end tag that does not close the open element."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", [])
        self.current = self.root
        self.comments = []

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.current)
        self.current.children.append(node)
        if tag not in VOID:
            self.current = node

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Node(tag, attrs, self.current))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.current.tag != tag:
            raise AssertionError(f"</{tag}> closes <{self.current.tag}>")
        self.current = self.current.parent

    def handle_data(self, data):
        self.current.children.append(data)

    def handle_comment(self, data):
        self.comments.append(data)


def parse_html(text):
    builder = StrictTreeBuilder()
    builder.feed(text)
    builder.close()
    if builder.current is not builder.root:
        raise AssertionError(f"<{builder.current.tag}> is never closed")
    return builder.root


def write_input(path, lines, line_end="\r\n"):
    with open(path, "wb") as f:
        for line in lines:
            f.write((line if isinstance(line, bytes) else line.encode()) + line_end.encode())


def head(description, start, end, status=None):
    lines = ["<ReportInfo>", f"Job Description\t: {description}"]
    if status is not None:
        lines.append(f"Execution Job\t: {status}")
    return lines + [f"Start Time Job\t: {start}", f"End Time Job  \t: {end}", "</ReportInfo>"]


def block(heading, outcome, start=None, end=None, include=None, link=None):
    lines = ["<Heading>", f"{heading}  :  {outcome}", "<FileSummary>"]
    if outcome != "SKIPPED":
        lines += [f"Start Time\t: {start}", f"End Time  \t: {end}"]
    lines.append("</FileSummary>")
    if outcome != "SKIPPED":
        lines += ["<FileInclude>", include]
        if link is not None:
            lines += ['<FileLink Name="Detailed Logfile info can be found here">', f'"{link}"']
    return lines


def iso(instant):
    """A run record's stamp of an instant (seconds since the epoch), with its offset."""
    if instant is None:
        return None
    return datetime.datetime.fromtimestamp(instant, datetime.timezone.utc).isoformat(
        timespec="milliseconds")


def record_line(number, description, type_, state, span=(None, None), original=0):
    """One line of a run record; `span` holds its start and end instants."""
    return {"number": number, "original_number": original, "description": description,
            "type": type_, "state": state, "start": iso(span[0]), "end": iso(span[1]),
            "log_file": "", "status_file": ""}


def write_record(folder, run_id, span, lines=(), changes=None):
    """The run record "<run id>_Run.json" as the engine has it when the generator runs: the
    run's start and its end as the inputs give it (`span`), and its lines; `changes` replace
    fields."""
    record = {"format": "zeljob-run", "version": 1, "run_id": run_id, "job_file": "/j.xml",
              "job_description": "d", "host": "h", "pid": 1, "executor": "local",
              "start": iso(span[0]), "end": None, "reported_end": iso(span[1]),
              "state": "running", "result": None, "exit_status": None, "run_folder": folder,
              "reports": {"admin": {"path": "", "made": False},
                          "user": {"path": "", "made": False}},
              "resumes": None, "lines": list(lines)}
    record.update(changes or {})
    path = os.path.join(folder, run_id + "_Run.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(record, f)
    return path


def demo_admin_input(folder, description="Nightly warehouse load"):
    """A run with every kind of block: failed then OK in a retry copy, a skipped line, a
    "Run Quillon script" line with its log link, and a log that holds markup."""
    def log(name, text):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    d = "2026 Dec 21"
    lines = head(description, f"{d} 01:00:00", f"{d} 01:40:00")
    lines += block("Load customers (Stage Loader)", "FAILED", f"{d} 01:00:00", f"{d} 01:05:00",
                   log("l10.txt", "connecting\nERROR: <script>alert('x')</script> table locked\n"))
    lines += block("Retry ", "OK", f"{d} 01:05:10", f"{d} 01:10:00",
                   log("l10_Rpt1.txt", "connecting\nloaded 1200 rows\n"))
    lines += block("Refresh sales (Refresh Aggregates)", "SKIPPED")
    lines += block("Score model (Run Quillon script)", "OK", f"{d} 01:10:00", f"{d} 01:30:00",
                   log("s30.txt", "scored 1200 customers\n"), os.path.join(folder, "l30 log.txt"))
    log("l30 log.txt", "detailed quillon log\n")
    lines += block("Export (User Batchfile)", "OK", f"{d} 01:30:00", f"{d} 01:40:00",
                   os.path.join(folder, "never-written.txt"))
    path = os.path.join(folder, "TarkJob~42_RepDef.txt")
    write_input(path, lines)
    return path


def demo_user_input(folder, status="Finished with error(s)", description="Nightly warehouse load"):
    path = os.path.join(folder, "TarkJob~42_UserDef.txt")
    write_input(path, head(description, "2026 Dec 21 01:00:00", "2026 Dec 21 01:40:00", status))
    return path


def run_generator(exe, input_path, template, report, env=None):
    return subprocess.run([exe, input_path, template, report], capture_output=True, text=True,
                          env=env, timeout=60)
