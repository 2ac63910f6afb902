#!/usr/bin/env python3
"""Compiles every script source under the given folders with bndc, as the
game would compile it. Includes name files relative to the working folder:
each script is compiled from its own folder, or from RUNFROM when the folder
is given as FOLDER=RUNFROM (the sample scripts name theirs from the game's
folder, data/).

A source that another source includes is compiled as part of that one, not
on its own (it may rely on what its includer declares first).

A source that states "// error: TEXT" must fail with exactly one report line
ending in TEXT, exit status 1 and no compiled file; every other source must
compile (status 0) into a compiled file.

usage: compile_all_scripts.py BNDC FOLDER[=RUNFROM]...
"""
import os
import re
import subprocess
import sys
import tempfile

ERROR = re.compile(r"//\s*error: (.*)$")
INCLUDE = re.compile(r'^\s*include\s+"([^"]+)"')


def included_files(sources):
    """The absolute paths that some source includes, its names resolved from
    the folder that source is compiled from."""
    found = set()
    for path, runfrom in sources:
        with open(path, encoding="latin-1") as f:
            for line in f:
                m = INCLUDE.match(line)
                if m:
                    name = m.group(1).replace("\\", "/")
                    found.add(os.path.normcase(os.path.abspath(os.path.join(runfrom, name))))
    return found


def expected_error(path):
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = ERROR.search(line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bndc = os.path.abspath(sys.argv[1])
    sources = []
    for arg in sys.argv[2:]:
        root, _, runfrom = arg.partition("=")
        for folder, _, names in os.walk(os.path.abspath(root)):
            sources += [(os.path.join(folder, n), os.path.abspath(runfrom) if runfrom else folder)
                        for n in names if n.endswith(".bnd")]
    sources.sort()
    included = included_files(sources)
    sources = [s for s in sources if os.path.normcase(s[0]) not in included]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for i, (path, runfrom) in enumerate(sources):
            out = os.path.join(scratch, "%d.bxe" % i)
            proc = subprocess.run([bndc, os.path.relpath(path, runfrom), out], cwd=runfrom,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            text = proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1")
            error = expected_error(path)
            problems = []
            if error is None:
                if proc.returncode != 0:
                    problems.append("exit status %d, expected 0" % proc.returncode)
                if not os.path.exists(out):
                    problems.append("no compiled file")
            else:
                reports = [l for l in text.split("\n") if ": error [" in l]
                if proc.returncode != 1:
                    problems.append("exit status %d, expected 1" % proc.returncode)
                if len(reports) != 1 or not reports[0].endswith("/" + error):
                    problems.append("reports %r, expected one ending in %r" % (reports, error))
                if os.path.exists(out):
                    problems.append("a compiled file was written")
            if problems:
                failed += 1
                print("FAIL %s" % path)
                for p in problems:
                    print("  " + p)
                for l in text.split("\n"):
                    print("  | " + l)
    print("%d passed, %d failed" % (len(sources) - failed, failed))
    return 1 if failed or not sources else 0


if __name__ == "__main__":
    sys.exit(main())
