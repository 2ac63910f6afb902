#!/usr/bin/env python3
"""Checks the command-line compiler: a source with one error gives exactly
one report line naming the file and the line, exit status 1 and no compiled
file; a good source gives status 0 and the compiled file.

usage: check_bndc.py BNDC
"""
import os
import subprocess
import sys
import tempfile


def main():
    bndc = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        bad = os.path.join(folder, "bad.bnd")
        with open(bad, "w") as f:
            f.write("export func void Main() {\n  var i32x a;\n  a = 1 +;\n  a = ;\n}\n")
        out = os.path.join(folder, "bad.bxe")
        proc = subprocess.run([bndc, bad, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        text = proc.stdout.decode() + proc.stderr.decode()
        reports = [l for l in text.split("\n") if ": error [" in l]
        if proc.returncode != 1:
            problems.append("bad source: status %d, expected 1" % proc.returncode)
        if reports != [bad + "(3): error [10]: unexpected ;!"]:
            problems.append("bad source: reports %r" % reports)
        if os.path.exists(out):
            problems.append("bad source: a compiled file was written")

        good = os.path.join(folder, "good.bnd")
        with open(good, "w") as f:
            f.write("export func void Main() { FOO 1; }\n")
        out = os.path.join(folder, "good.bxe")
        proc = subprocess.run([bndc, good, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 0 or not os.path.exists(out) or os.path.getsize(out) == 0:
            problems.append("good source: status %d, file %s" % (proc.returncode, os.path.exists(out)))

        proc = subprocess.run([bndc, good], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 2:
            problems.append("usage: status %d, expected 2" % proc.returncode)
    for p in problems:
        print(p)
    print("bndc checks: %s" % ("failed" if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
