#!/usr/bin/env python3
"""Checks the command line of every program: "--help" prints its usage on
stdout and exits 0 (wherever it stands on the line), and an input file that
is not there is named plainly, with the program's failure status and
nothing written.

usage: check_programs.py PROGRAM...
"""
import os
import subprocess
import sys
import tempfile

# Programs whose inputs are checked, with command lines naming a file that
# does not exist ("MISSING") and the status they end with.
MISSING_INPUTS = {
    "bndc": [(["MISSING.bnd", "OUT.bxe"], 1)],
    "bndrun": [(["MISSING.bnd"], 1), (["MISSING.bxe", "Main"], 1)],
    "zdtool": [(["codes", "MISSING.bdb", "-", "-"], 2), (["table", "MISSING.bdb", "T"], 2),
               (["symbols", "MISSING.bnd"], 2), (["scene-copy", "MISSING.msh", "OUT.msh"], 2),
               (["scene-stats", "MISSING.msh"], 2), (["sprite-import", "OUT.msh", "MISSING", "a.tga"], 2)],
}


def run(args, folder):
    proc = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    problems = []
    checks = 0
    for program in sys.argv[1:]:
        program = os.path.abspath(program)
        name = os.path.basename(program)
        with tempfile.TemporaryDirectory() as folder:
            for line in (["--help"], ["x", "--help"]):
                checks += 1
                status, out, err = run([program] + line, folder)
                if status != 0 or "usage: " + name not in out:
                    problems.append("%s %s: status %d, stdout %r, stderr %r" %
                                    (name, " ".join(line), status, out[:200], err[:200]))
            for args, expected in MISSING_INPUTS.get(name, []):
                checks += 1
                status, out, err = run([program] + args, folder)
                missing = next(a for a in args if "MISSING" in a)
                shown = missing + ("/Spritemap/a.tga" if name == "zdtool" and args[0] == "sprite-import" else "")
                if status != expected or "%s: %s: no such file" % (name, shown) not in err:
                    problems.append("%s %s: status %d (expected %d), stderr %r" %
                                    (name, " ".join(args), status, expected, err[:300]))
                left = [f for f in os.listdir(folder)]
                if left:
                    problems.append("%s %s: wrote %r" % (name, " ".join(args), left))
    for p in problems:
        print(p)
    print("%d passed, %d failed" % (checks - len(problems), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
