"""The table of job files that compare_builds.sh runs with two builds.

cases.py OUT EXAMPLES writes one folder per case below OUT: job.xml (paths relative to the
case folder, which is the working folder of its runs), the scripts its User Batchfile lines run,
and case.json:
  run       run the job (else only --check and --graph)
  order     "kept": the progress lines are compared in order; "sorted": lines run side by side
            and finish in an order the timing decides, so the lines are compared sorted
  stop      SIGTERM requests sent once the file "marker" exists (0, 1 or 2)
  resume    run again with --resume on the first run's folder
  dirs      folders the job needs before it runs
  args      the job file argument (default job.xml)
Timings are chosen so that every outcome is the same on a loaded machine: lines that race
finish at least half a second apart, and a stop is sent when a line has said it is running.
"""
import json
import os
import shutil
import sys
from xml.sax.saxutils import quoteattr

# A User Batchfile step: step.sh STATUS LOG RESULT [SECONDS] [MARKER] [COUNTER N]
# writes "running", sleeps, touches MARKER, then writes RESULT; with COUNTER N a run before the
# Nth (counted in COUNTER) sleeps and fails, the Nth and later write RESULT at once.
STEP = r"""#!/bin/sh
status=$1 log=$2 result=$3 seconds=${4:-0} marker=${5:-} counter=${6:-} until=${7:-0}
printf 'running\r\n' > "$status"
printf 'step %s\n' "$result" >> "$log"
if [ -n "$counter" ]; then
  count=$(( $(cat "$counter" 2>/dev/null || echo 0) + 1 ))
  echo "$count" > "$counter"
  if [ "$count" -ge "$until" ]; then seconds=0; else result=failure; fi
fi
[ -n "$marker" ] && : > "$marker"
sleep "$seconds"
printf '%s\r\n' "$result" > "$status"
"""

ORDER = ["batch_line", "batch_line_description", "batch_line_type", "options", "wait",
         "stop_on_error", "active", "own_batch_file", "int_log_file", "int_err_file",
         "skip_on_error", "skip_on_success", "repeat_on_error", "repeat_on_success", "time_limit"]


def line(nr, typ, options="", wait="", stop=False, active=True, description=None, **rules):
    """A job line; rules: skip_on_error, skip_on_success, repeat_on_error, repeat_on_success,
    time_limit, and for User Batchfile lines own_batch_file, int_log_file, int_err_file."""
    values = {"batch_line": str(nr),
              "batch_line_description": f"step {nr}" if description is None else description,
              "batch_line_type": typ, "options": options, "wait": wait,
              "stop_on_error": "true" if stop else "false",
              "active": "true" if active else "false",
              "skip_on_error": "", "skip_on_success": "", "repeat_on_error": "",
              "repeat_on_success": ""}
    values.update({k: str(v) for k, v in rules.items()})
    attrs = " ".join(f"{k}={quoteattr(values[k])}" for k in ORDER if k in values)
    return f"<BatchLine {attrs}/>"


def step(nr, result="ok", seconds=0, marker="", counter="", until=0, program="step.sh", **rest):
    """A User Batchfile line running step.sh (or a copy of it) with files of its own."""
    status, log = f"st{nr}.txt", f"lg{nr}.txt"
    args = [status, log, result, str(seconds), marker or '""', counter or '""', str(until)]
    return line(nr, "User Batchfile", " ".join(args), own_batch_file=program,
                int_log_file=log, int_err_file=status, **rest)


def job(lines, description="compare", max_parallel=None):
    cap = f' MaxParallelLines="{max_parallel}"' if max_parallel is not None else ""
    return (f'<DUZUVAZO_Job_specification Description={quoteattr(description)} '
            f'LogFile="admin.htm" UserFile="user.htm" TempLogDir="log" '
            f'Exportdate="01.01.2027 00:00:00"{cap}><BatchLines>' + "".join(lines) +
            "</BatchLines></DUZUVAZO_Job_specification>")


STAGE, AGG, QUAL, PURGE = "Stage Loader", "Refresh Aggregates", "Verify Quality", "Hierarchy Purge"
QUILLON, VARO, HALVEX = "Run Quillon script", "Run Varo Job (UNIX)", "Halvex 2.1 User Extraction"


def cases():
    """name -> (job text or None, case settings)."""
    table = {}

    def add(name, text, **settings):
        table[name] = (text, {"run": True, "order": "kept", "stop": 0, "resume": False,
                              "dirs": ["log"], **settings})

    add("waits", job([
        line(10, STAGE, "-sleep 100"),
        line(20, AGG, "-sleep 100", wait="10"),
        line(30, QUAL, "-sleep 100", wait=" 10 , 20 "),
        line(40, PURGE, "-sleep 900", wait="99"),  # names no line
        line(50, STAGE, "-sleep 1800", wait="60"),  # names an inactive line
        line(60, STAGE, "-sleep 100", active=False),
        line(70, QUILLON, "-sleep 2700", wait="abc"),  # reads as 0
        line(80, VARO, "-sleep 100", wait="30,40,50,70"),
    ]), order="sorted")
    add("skip_on_success", job([
        line(10, STAGE, "-sleep 100", skip_on_success="20,30"),
        line(20, AGG, "-sleep 100", wait="10"),  # skipped
        line(30, QUAL, "-sleep 1500"),  # running when 10 ends: not skipped
        line(40, PURGE, "-sleep 100", wait="20"),  # a skipped line counts as done
    ]), order="sorted")
    add("skip_on_error", job([
        line(10, STAGE, "-sleep 100 -outcome failure", skip_on_error="20", skip_on_success="30"),
        line(20, AGG, "-sleep 100", wait="10"),
        line(30, QUAL, "-sleep 100", wait="10"),
        step(40, "failure", skip_on_error="50", wait="30"),
        line(50, PURGE, "-sleep 100", wait="40"),
        line(60, STAGE, "-sleep 100", wait="50"),
    ]))
    add("repeat_on_error", job([
        line(10, QUAL, "-sleep 100 -failuntil 3 -counter c10.txt", repeat_on_error="10"),
        line(20, QUILLON, "-sleep 100 -outcome failure", wait="10", repeat_on_error="10"),
        step(30, "ok", counter="c30.txt", until=2, wait="10,20", repeat_on_error="30"),
        line(40, PURGE, "-sleep 100", wait="30"),
        # 55 is the first copy of line 10: its copy's file names carry two "_Rpt" parts
        line(45, STAGE, "-sleep 100 -status 55", wait="40"),
    ]))
    # A copy of a line that still waits runs beside that line.
    add("repeat_on_success", job([
        line(10, AGG, "-sleep 100", repeat_on_success="20"),
        line(20, QUILLON, "-sleep 100", wait="10"),
        line(30, PURGE, "-sleep 100", wait="20"),
    ]), order="sorted")
    add("status_texts", job([
        line(10, STAGE, "-sleep 100"),
        line(20, AGG, "-sleep 100 -status 10,99", wait="10"),  # repeats line 10
        line(30, QUAL, "-sleep 100", wait="20,10"),  # waits for the copy of 10 too
        line(40, PURGE, "-sleep 100 -status Failure", wait="30"),
        line(50, STAGE, '-sleep 100 -status "OK "', wait="40"),
        line(60, STAGE, "-sleep 100 -outcome running", wait="50"),
        line(70, STAGE, "-sleep 100 -outcome nostatus", wait="60"),
        line(80, STAGE, "-sleep 100 -outcome empty", wait="70"),
        line(90, STAGE, "-sleep 100 -outcome crash", wait="80"),
        line(100, STAGE, "-sleep 100 -outcome ok -linger 1500 -exit 3", wait="90"),
        step(110, "ok", wait="100"),
    ]))
    add("stop_on_error", job([
        line(10, STAGE, "-sleep 100"),
        line(20, AGG, "-sleep 100 -outcome failure", wait="10"),
        line(30, QUAL, "-sleep 100 -outcome failure", wait="20", stop=True,
             skip_on_error="50", repeat_on_error="10"),
        line(40, PURGE, "-sleep 100", wait="30"),
        line(50, PURGE, "-sleep 100", wait="30"),
    ]))
    add("inactive", job([
        line(10, STAGE, "-sleep 100"),
        line(20, STAGE, "-sleep 100", active=False),
        line(20, AGG, "-sleep 100", wait="10"),  # the active one of two lines 20
        step(30, "ok", active=False, wait="20"),
        line(40, "User Batchfile", "", active=False, own_batch_file="missing.sh"),
        line(50, QUAL, "-sleep 100", wait="20,30,40"),
    ]))
    add("time_limits", job([
        line(10, STAGE, "-sleep 20000", time_limit=1),
        step(20, "ok", seconds=20, counter="c20.txt", until=2, wait="10", time_limit=1,
             repeat_on_error="20"),
        line(30, AGG, "-sleep 100", wait="20", time_limit=604800),
    ]))
    add("cap_one", job([
        line(10, STAGE, "-sleep 100"),
        line(20, AGG, "-sleep 100"),
        line(30, QUAL, "-sleep 100 -outcome failure", repeat_on_error="20"),
        line(40, PURGE, "-sleep 100"),
    ], max_parallel=1))
    add("cap_two", job([
        line(10, STAGE, "-sleep 300"),
        line(20, AGG, "-sleep 2500"),
        line(30, QUAL, "-sleep 100"),
        line(40, PURGE, "-sleep 100", wait="30"),
        line(50, HALVEX, "-sleep 100"),
    ], max_parallel=2), order="sorted")
    add("failed_start", job([
        line(10, "User Batchfile", "a b", own_batch_file="missing.sh", int_log_file="l10.txt",
             int_err_file="s10.txt", stop=True, repeat_on_error="30"),
        line(20, AGG, "-sleep 100", wait="10"),
        line(30, "User Batchfile", "", description="no program at all"),
        step(40, "ok", program="plain.sh", wait="20,30"),  # no run bit: run by the shell
    ]))
    add("stop_once", job([
        step(10, "ok", seconds=6, marker="marker"),
        line(20, STAGE, "-sleep 100", wait="10"),
    ]), stop=1)
    add("stop_twice", job([
        step(10, "ok", seconds=6, marker="marker"),
        line(20, STAGE, "-sleep 100", wait="10"),
    ]), stop=2)
    add("resume", job([
        line(10, STAGE, "-sleep 100"),
        line(20, QUAL, "-sleep 100 -failuntil 2 -counter c20.txt", wait="10"),
        line(30, AGG, "-sleep 100 -failuntil 2 -counter c30.txt", wait="10",
             repeat_on_error="30"),
        line(40, PURGE, "-sleep 100", wait="20,30"),
    ]), resume=True, order="sorted")
    add("no_run_folder", job([
        line(10, STAGE, "-sleep 100"),
        step(20, "ok", wait="10"),
    ]), dirs=[])
    add("check_findings", job([
        line(10, STAGE, "-sleep 100", wait="20", description=""),
        line(20, STAGE, "-sleep 100", wait="10"),  # a cycle
        line(30, AGG, "-sleep 100", wait="77,60", repeat_on_error="30"),
        line(30, QUAL, "-sleep 100"),  # a second active line 30
        line(0, STAGE, "-sleep 100"),
        line(40000, STAGE, "-sleep 100"),
        line("x1", STAGE, "-sleep 100"),
        line(50, "User Batchfile", ""),
        line(60, "User Batchfile", "", own_batch_file="missing.sh", active=False),
        line(70, "No Such Type", "-sleep 100"),
        line(80, STAGE, "-sleep 100", time_limit=0),
        line(90, STAGE, "-sleep 100", time_limit="1.5"),
    ], max_parallel=0))  # the run refuses the job for its cap
    # Cells the run and the check read differently: rounded and strict numbers, numbers that
    # inactive lines share, list items naming nothing or inactive lines, odd flags and limits.
    add("check_readings", job([
        line(" 10 ", STAGE, "-sleep 100", repeat_on_success="10,20"),
        line("12.5", STAGE, "-sleep 100", active=False),
        line(20, STAGE, "-sleep 100", stop_on_error=" TRUE ", wait=" 10, 12,x,,99999, 15 "),
        line(20, STAGE, "-sleep 100", active=False),
        line(25, STAGE, "-sleep 100", stop_on_error="2", skip_on_error="20, 30",
             time_limit=" 60 "),
        line(30, STAGE, "-sleep 100", stop_on_error="maybe", time_limit="604801"),
        line("30.2", STAGE, "-sleep 100", wait="30"),
        line(40, "User Batchfile", "", own_batch_file="plain.sh", stop_on_error="0"),
    ], description=" ", max_parallel="x"))
    add("run_readings", job([
        line(" 10 ", STAGE, "-sleep 100"),
        line("20.5", STAGE, "-sleep 100", wait="10", stop_on_error="2"),
        line(30, STAGE, "-sleep 100", wait="20", stop_on_error="FALSE", time_limit=" 60 "),
        line(40, STAGE, "-sleep 100", active=False),
        line(40, AGG, "-sleep 100", wait="20,40,x"),
    ], max_parallel=" 2 "))
    add("cycle", job([
        line(10, STAGE, "-sleep 100", wait="20"),
        line(20, STAGE, "-sleep 100", wait="10"),
        line(30, AGG, "-sleep 100", wait="10"),
        line(40, QUAL, "-sleep 100"),
        line(50, "No Such Type", "-sleep 100", wait="40"),
    ]))
    add("not_a_job", "<other_root/>", run=True)
    add("not_xml", "<DUZUVAZO_Job_specification", run=True)
    add("missing_file", None, run=True, args="no such job.xml")
    wide = [line(1, STAGE, "")] + [line(n, "User Batchfile", "", own_batch_file="/bin/true",
                                        wait=str(n - 1 - (n % 3 == 0)))
                                   for n in range(2, 260)]
    add("wide_graph", job(wide, max_parallel=5), run=False)
    return table


def main():
    out, examples = sys.argv[1], sys.argv[2]
    table = cases()
    example = os.path.join(out, "example")
    os.makedirs(example)
    shutil.copy(os.path.join(examples, "nightly_extraction.xml"), os.path.join(example, "job.xml"))
    os.makedirs(os.path.join(example, "examples"))
    shutil.copy(os.path.join(examples, "user_batch_step.sh"), os.path.join(example, "examples"))
    table_json = {"example": {"run": True, "order": "sorted", "stop": 0, "resume": False,
                              "dirs": ["out/demo/log", "out/demo/drop"]}}
    for name, (text, settings) in table.items():
        folder = os.path.join(out, name)
        os.makedirs(folder)
        if text is not None:
            with open(os.path.join(folder, "job.xml"), "w") as f:
                f.write(text)
        for script, body, mode in (("step.sh", STEP, 0o755), ("plain.sh", STEP, 0o644)):
            with open(os.path.join(folder, script), "w") as f:
                f.write(body)
            os.chmod(folder + "/" + script, mode)
        table_json[name] = settings
    for name, settings in table_json.items():
        with open(os.path.join(out, name, "case.json"), "w") as f:
            json.dump(settings, f)


if __name__ == "__main__":
    main()
