"""Job files and make files for the benchmarks, written the same way by every benchmark.

A job named N in folder OUT is OUT/N.xml, with its run folders in OUT/log-N and its reports
OUT/N-admin.htm and OUT/N-user.htm.
"""
import os
from xml.sax.saxutils import quoteattr

ATTRS = ["batch_line", "batch_line_description", "batch_line_type", "options", "wait",
         "stop_on_error", "active", "own_batch_file", "int_log_file", "int_err_file",
         "skip_on_error", "skip_on_success", "repeat_on_error", "repeat_on_success"]


def line(nr, typ="User Batchfile", program="/bin/true", options="", wait="",
         description=None):
    """One job line; without a program (a tool line) it has no program or file attributes."""
    values = [str(nr), description or f"step {nr}", typ, options, wait, "false", "true",
              program, "", "", "", "", "", ""]
    names = ATTRS
    if not program:
        values = values[:7] + values[10:]
        names = ATTRS[:7] + ATTRS[10:]
    return "<BatchLine " + " ".join(f"{n}={quoteattr(v)}" for n, v in zip(names, values)) + "/>"


def write_job(out, name, lines, max_parallel_lines=None):
    """max_parallel_lines: the job's cap on lines that run at once, when given."""
    logdir = os.path.join(out, "log-" + name)
    os.makedirs(logdir, exist_ok=True)
    head = (f'<DUZUVAZO_Job_specification Description={quoteattr(name)} '
            f'LogFile={quoteattr(os.path.join(out, name + "-admin.htm"))} '
            f'UserFile={quoteattr(os.path.join(out, name + "-user.htm"))} '
            f'TempLogDir={quoteattr(logdir)} Exportdate="bench"' +
            (f' MaxParallelLines="{max_parallel_lines}"' if max_parallel_lines else "") + ">")
    with open(os.path.join(out, name + ".xml"), "w") as f:
        f.write(head + "<BatchLines>" + "".join(lines) +
                "</BatchLines></DUZUVAZO_Job_specification>")


def write_makefile(out, name, deps, recipe=lambda target: "@/bin/true"):
    """OUT/N.mk: deps is a list of (target, [prerequisites]); `all` builds every target."""
    targets = [t for t, _ in deps]
    with open(os.path.join(out, name + ".mk"), "w") as f:
        f.write(".PHONY: all " + " ".join(targets) + "\nall: " + " ".join(targets) + "\n")
        for t, pre in deps:
            f.write(f"{t}: {' '.join(pre)}\n\t{recipe(t)}\n")


def chain(count):
    """The make graph of a chain: each target after the one before."""
    return [(f"t{i}", [f"t{i - 1}"] if i > 1 else []) for i in range(1, count + 1)]


def fanout(count):
    return [(f"t{i}", []) for i in range(1, count + 1)]


def chain_wait(nr):
    """The wait list of job line `nr` in a chain."""
    return str(nr - 1) if nr > 1 else ""
