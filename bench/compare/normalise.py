"""What one build showed for one case of compare_builds.sh, with what differs from run to run
taken out, so that two builds' results can be compared with diff.

normalise.py CASE OUT BUILD...  reads the outputs the script captured in the case folder CASE
    (check.*, graph.*, run<n>.*, syslog-*.txt) and the run folders of the records below CASE,
    and writes one normalised text per output to OUT. The case folder and the builds' folders
    become <CASE> and <BUILD>; run ids become <RUN n> in the order the runs started; run folder
    names, times, instants, pids, the host and the boot id become fixed words.
normalise.py --sink SOCKET FILE  receives system log datagrams on the Unix socket SOCKET and
    appends each as a line to FILE until SIGTERM, after which what is queued is kept too.
"""
import glob
import json
import os
import re
import signal
import socket
import sys


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape")


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("utf-8", "surrogateescape"))


RUN_ID = re.compile(r"TarkJob~\d+")
SUBSTITUTIONS = [
    (re.compile(r"\b\d{8}_\d{6}\b"), "<FOLDER>"),
    # the private folder of report inputs that the run folder could not take
    (re.compile(r"zeljob-run-[A-Za-z0-9]{6}"), "zeljob-run-<X>"),
    # ISO times of the run record and of text that quotes it
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)?"), "<ISO TIME>"),
    # progress lines on standard error
    (re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ", re.M), "<TIME> "),
    # report inputs (the C locale's month names)
    (re.compile(r"\b\d{4} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d\b"), "<TIME>"),
    (re.compile(r"^(Start|End) Instant( Job)?\t: \d+", re.M), r"\1 Instant\2\t: <INSTANT>"),
    # a system log entry's head
    (re.compile(r"^<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d ZelJob\[\d+\]: ", re.M),
     r"<\1><TIME> ZelJob[<PID>]: "),
]


class Normaliser:
    def __init__(self, case, builds):
        self.case = os.path.realpath(case)
        self.builds = sorted({os.path.realpath(b) for b in builds}, key=len, reverse=True)
        self.run_ids = {}

    def name_runs(self, ids):
        for run_id in ids:
            self.run_ids.setdefault(run_id, f"<RUN {len(self.run_ids) + 1}>")

    def text(self, text):
        for build in self.builds:
            text = text.replace(build, "<BUILD>")
        text = text.replace(self.case, "<CASE>")
        text = RUN_ID.sub(lambda m: self.run_ids.setdefault(
            m.group(0), f"<RUN {len(self.run_ids) + 1}>"), text)
        for pattern, replacement in SUBSTITUTIONS:
            text = pattern.sub(replacement, text)
        return text

    def record(self, text):
        """A run record as indented JSON, keys sorted (their order means nothing), lists kept."""
        try:
            record = json.loads(self.text(text))
        except ValueError as e:
            return f"not JSON: {e}\n" + self.text(text)
        for key in ("host", "boot_id", "pid", "pid_start"):
            if key in record:
                record[key] = f"<{key.upper()}>"
        # Each line's process group is a pid of its run as well, wherever the record holds it.
        pending = [record]
        while pending:
            value = pending.pop()
            if isinstance(value, list):
                pending.extend(value)
            elif isinstance(value, dict):
                for key in ("pgid", "pgid_start"):
                    if key in value:
                        value[key] = f"<{key.upper()}>"
                pending.extend(value.values())
        return json.dumps(record, indent=1, sort_keys=True, ensure_ascii=False) + "\n"


def records(case):
    """The run records below the case folder, oldest run first."""
    found = []
    for path in glob.glob(os.path.join(case, "**", "*_Run.json"), recursive=True):
        try:
            record = json.loads(read(path))
            found.append((record.get("start") or "", record.get("run_id", ""), path))
        except ValueError:
            found.append(("", os.path.basename(path), path))
    return sorted(found)


def normalise_case(case, out, builds):
    settings = json.loads(read(os.path.join(case, "case.json")))
    n = Normaliser(case, builds)
    runs = records(case)
    n.name_runs(run_id for _, run_id, _ in runs)
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(case)):
        path = os.path.join(case, name)
        if re.fullmatch(r"(check|graph|run\d)\.(out|err|rc|svg)|syslog-\w+\.txt", name):
            text = n.text(read(path))
            if name.endswith(".err") and name.startswith("run") and settings["order"] == "sorted":
                text = "".join(sorted(text.splitlines(keepends=True)))
            write(os.path.join(out, name), text)
    for index, (_, run_id, path) in enumerate(runs, 1):
        folder = os.path.dirname(path)
        prefix = os.path.basename(path)[: -len("_Run.json")]
        write(os.path.join(out, f"run{index}.Run.json"), n.record(read(path)))
        for kind in ("RepDef", "UserDef"):
            inputs = os.path.join(folder, f"{prefix}_{kind}.txt")
            text = n.text(read(inputs)) if os.path.exists(inputs) else "(no file)\n"
            write(os.path.join(out, f"run{index}.{kind}.txt"), text)
        files = sorted(n.text(f) for f in os.listdir(folder) if f.startswith(prefix))
        write(os.path.join(out, f"run{index}.files"), "".join(f + "\n" for f in files))


def sink(socket_path, file_path):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    server.bind(socket_path)
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    with open(file_path, "ab") as f:
        while True:
            server.settimeout(0 if stopping else 0.05)
            try:
                data = server.recv(65536)
            except (BlockingIOError, socket.timeout):
                if stopping:
                    break
                continue
            f.write(data.rstrip(b"\n") + b"\n")
            f.flush()
    server.close()
    os.unlink(socket_path)


if __name__ == "__main__":
    if sys.argv[1] == "--sink":
        sink(sys.argv[2], sys.argv[3])
    else:
        normalise_case(sys.argv[1], sys.argv[2], sys.argv[3:])
