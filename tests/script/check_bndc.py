#!/usr/bin/env python3
"""Checks the command-line compiler: a source with one error gives exactly
one report line naming the file and the line, exit status 1 and no compiled
file; a good source gives status 0 and the compiled file; a program past the
code given names the flag and value that compile it.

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

        # A program past the code it is given: the report says how many
        # instructions it needs, bndc which flag and value give it room, and
        # with that flag it compiles. Its constants are folded and its loop
        # tests rewritten once the code has room.
        big = os.path.join(folder, "big.bnd")
        with open(big, "w") as f:
            f.write("export func void Main() {\n  var i32x i;\n" +
                    "  i = 0;\n  while (i < 3 && i >= 0) i = i + -1 + 2;\n  FOO i;\n" * 200 + "}\n")
        out = os.path.join(folder, "big.bxe")
        proc = subprocess.run([bndc, "--code", "64", big, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        text = proc.stdout.decode() + proc.stderr.decode()
        reports = [l for l in text.split("\n") if ": error [" in l]
        hints = [l for l in text.split("\n") if l.startswith("bndc: the program compiles with --code ")]
        if proc.returncode != 1 or len(reports) != 1 or "does not fit in its 64 instructions: it needs " not in reports[0]:
            problems.append("small --code: status %d, reports %r" % (proc.returncode, reports))
        elif len(hints) != 1:
            problems.append("small --code: no flag named: %r" % text)
        else:
            needed = hints[0].split("--code ")[1].split(" ")[0]
            proc = subprocess.run([bndc, "--code", needed, big, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if proc.returncode != 0 or not os.path.exists(out):
                problems.append("--code %s: status %d" % (needed, proc.returncode))

        proc = subprocess.run([bndc, good], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 2:
            problems.append("usage: status %d, expected 2" % proc.returncode)
    for p in problems:
        print(p)
    print("bndc checks: %s" % ("failed" if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
