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


def run_one(bndrun, folder, name):
    path = os.path.join(folder, name)
    out, logs, error, status, entry = expectations(path)
    proc = subprocess.run([bndrun, name, entry], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    text = proc.stdout.decode("latin-1")
    problems = []
    if proc.returncode != status:
        problems.append("exit status %d, expected %d" % (proc.returncode, status))
    printed = [l[len("Sortie: "):] for l in text.split("\n") if l.startswith("Sortie: ")]
    if error is None and printed != out:
        problems.append("printed %r, expected %r" % (printed, out))
    if error is not None:
        reports = [l for l in text.split("\n") if ": error [" in l]
        if len(reports) != 1 or not reports[0].endswith("/" + error):
            problems.append("reports %r, expected one ending in %r" % (reports, error))
    for want in logs:
        if want not in text:
            problems.append("log lacks %r" % want)
    return problems, text


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bndrun, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or sorted(n for n in os.listdir(folder)
                                   if n.endswith(".bnd") and not n.startswith("inc_"))
    failed = 0
    for name in names:
        problems, text = run_one(bndrun, folder, name)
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
    print("%d of %d script tests passed" % (len(names) - failed, len(names)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
