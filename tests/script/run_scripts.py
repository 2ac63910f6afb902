#!/usr/bin/env python3
"""Runs every script test in a folder through bndrun and checks what it states.

A script test is a ".bnd" file whose comments (at the end of a line or on
their own) state what running it gives:

  // out: TEXT      the next line the print statement shows (the text after
                    "Sortie: "); every printed line must be stated, in order
  // log: TEXT      a text that must appear somewhere in the log
  // error: TEXT    the compile must fail with a report line ending in TEXT
                    (the path before the file name is not stated)
  // status: N      bndrun's exit status (default 0, or 1 with an error)
  // entry: NAME    the entry to call (default Main)

Files whose names start with "inc_" are only included by other tests. Each
test runs with the folder as current directory, so includes name files
relative to it.

usage: run_scripts.py BNDRUN FOLDER [NAME...]
"""
import os
import re
import subprocess
import sys


EXPECTATION = re.compile(r"//\s*(out|log|error|status|entry):(?: (.*))?$")


def expectations(path):
    out, logs, error, status, entry = [], [], None, None, "Main"
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = EXPECTATION.search(line.rstrip("\n"))
            if not m:
                continue
            key, value = m.group(1), m.group(2) or ""
            if key == "out":
                out.append(value)
            elif key == "log":
                logs.append(value)
            elif key == "error":
                error = value
            elif key == "status":
                status = int(value)
            elif key == "entry":
                entry = value
    if status is None:
        status = 1 if error is not None else 0
    return out, logs, error, status, entry


def problems_of(expected, returncode, stdout, log):
    """What differs from the expectations: the exit status, the printed
    lines of stdout, the compile report and the texts the log must hold."""
    out, logs, error, status, _ = expected
    problems = []
    if returncode != status:
        problems.append("exit status %d, expected %d" % (returncode, status))
    printed = [l[len("Sortie: "):] for l in stdout.split("\n") if l.startswith("Sortie: ")]
    if error is None and printed != out:
        problems.append("printed %r, expected %r" % (printed, out))
    if error is not None:
        reports = [l for l in stdout.split("\n") if ": error [" in l]
        if len(reports) != 1 or not reports[0].endswith("/" + error):
            problems.append("reports %r, expected one ending in %r" % (reports, error))
    for want in logs:
        if want not in log:
            problems.append("log lacks %r" % want)
    return problems


def run_one(bndrun, folder, name):
    expected = expectations(os.path.join(folder, name))
    proc = subprocess.run([bndrun, name, expected[4]], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    text = proc.stdout.decode("latin-1")
    return problems_of(expected, proc.returncode, text, text), text


def run_folder(argv, run, what, usage):
    """Runs the tests of the folder argv[2] (or those named after it) with
    run(bndrun, folder, name) -> (problems, log), prints each result and
    returns the exit status; with too few arguments, prints usage."""
    if len(argv) < 3:
        print(usage)
        return 2
    bndrun, folder = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    names = argv[3:] or sorted(n for n in os.listdir(folder)
                               if n.endswith(".bnd") and not n.startswith("inc_"))
    failed = 0
    for name in names:
        problems, text = run(bndrun, folder, name)
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for p in problems:
                print("  " + p)
            print("  --- log ---")
            for l in text.split("\n"):
                print("  | " + l)
        else:
            print("ok   %s" % name)
    print("%d of %d %s passed" % (len(names) - failed, len(names), what))
    return 1 if failed else 0


def main():
    return run_folder(sys.argv, run_one, "script tests", __doc__)


if __name__ == "__main__":
    sys.exit(main())
