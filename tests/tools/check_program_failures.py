#!/usr/bin/env python3
"""Checks that the programs say why they fail: each case runs a program with
its arguments in a scratch folder holding the fixtures below and compares
its exit status, the lines it must print on stderr and stdout, and the files
it leaves (only those named; an input that cannot be read writes nothing).

usage: check_program_failures.py PROGRAM...

Fixtures in the scratch folder:
  prog.bnd                  a script source of one class
  good.bdb / bad.bdb        a sample database, and the same cut short
  empty/                    a data folder without the course splines
  damaged/                  a data folder whose sand course is cut short
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SPLINES = "msh/hippo/splines"

# What the database reader says about bad.bdb (its offset and fault).
BAD_BDB_READER_LINE = "(bad.bdb) offset 4: chunk size"

# (program, arguments, extra environment, exit status, texts on stderr,
#  texts on stdout, files written)
CASES = [
    # The types of a compiled source go to the log, which is stderr.
    ("zdtool", ["symbols", "prog.bnd"], {}, 0,
     ["--Types---", "Type 0 - ", "- Horse "], [], ["SymbolTable.log"]),
    # The database reader's own lines come before the refusal, as bdbtool's do.
    ("zdtool", ["table", "bad.bdb", "T"], {}, 2,
     [BAD_BDB_READER_LINE, "zdtool: bad.bdb is not a readable database file"], [], []),
    ("zdtool", ["codes", "bad.bdb", "-", "-"], {}, 2,
     [BAD_BDB_READER_LINE, "zdtool: bad.bdb is not a readable database file"], [], []),
    ("bdbtool", ["dump", "bad.bdb"], {}, 2,
     [BAD_BDB_READER_LINE, "bdbtool: bad.bdb is not a readable database file"], [], []),
    ("zdtool", ["table", "good.bdb", "Nothing"], {}, 2, ["zdtool: good.bdb has no table Nothing"], [], []),
    # The launcher without a video driver it can start says so.
    ("ZDAutorun", ["--frames", "1"], {"SDL_VIDEODRIVER": "no-such-driver"}, 1,
     ["ZDAutorun: no video: "], [], []),
    # The race content is laid along the course splines: without them, or
    # with one damaged, nothing is written and each is named.
    ("zdtool", ["race-content", "empty"], {}, 2,
     ["zdtool: empty/%s/piste_gazon.msh: no such file" % SPLINES,
      "zdtool: empty/%s/piste_cendree.msh: no such file" % SPLINES,
      "make_course_splines.py empty/%s writes them" % SPLINES], [], []),
    ("zdtool", ["race-content", "damaged"], {}, 2,
     ["piste_sable.msh) offset 4: chunk size",
      "zdtool: damaged/%s/piste_sable.msh is not a readable course spline" % SPLINES], [], []),
    ("zdtool", ["race-content", "missing"], {}, 2,
     ["zdtool: missing/%s/piste_sable.msh: no such file" % SPLINES], [], []),
    # The usage says what race-content reads.
    ("zdtool", ["--help"], {}, 0, [], ["DATA/%s/*.msh" % SPLINES], []),
]


def make_fixtures(folder):
    with open(os.path.join(folder, "prog.bnd"), "w") as f:
        f.write("class Horse { var i32x speed; };\nvar Horse gHorse;\n"
                "export func void Main() { gHorse = new Horse; gHorse.speed = 1; }\n")
    good = os.path.join(folder, "good.bdb")
    subprocess.run([sys.executable, os.path.join(ROOT, "tests/database/bdb_reference.py"), "write", good],
                   check=True, stdout=subprocess.DEVNULL)
    with open(good, "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "bad.bdb"), "wb") as f:
        f.write(data[:len(data) * 2 // 3])
    os.makedirs(os.path.join(folder, "empty"))
    damaged = os.path.join(folder, "damaged", SPLINES)
    shutil.copytree(os.path.join(ROOT, "data", SPLINES), damaged)
    sand = os.path.join(damaged, "piste_sable.msh")
    with open(sand, "rb") as f:
        data = f.read()
    with open(sand, "wb") as f:
        f.write(data[:len(data) // 2])


def listing(folder):
    found = set()
    for base, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(base, name), folder))
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    programs = {os.path.basename(p): os.path.abspath(p) for p in sys.argv[1:]}
    problems = []
    checks = 0
    for program, args, extra, status, err_texts, out_texts, writes in CASES:
        if program not in programs:
            continue
        checks += 1
        line = "%s %s" % (program, " ".join(args))
        with tempfile.TemporaryDirectory() as folder:
            make_fixtures(folder)
            before = listing(folder)
            env = dict(os.environ, **extra)
            proc = subprocess.run([programs[program]] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            out = proc.stdout.decode("latin-1")
            err = proc.stderr.decode("latin-1")
            if proc.returncode != status:
                problems.append("%s: status %d, expected %d; stderr %r" % (line, proc.returncode, status, err[-600:]))
            for text in err_texts:
                if text not in err:
                    problems.append("%s: stderr lacks %r: %r" % (line, text, err[-600:]))
            for text in out_texts:
                if text not in out:
                    problems.append("%s: stdout lacks %r: %r" % (line, text, out[-600:]))
            written = sorted(listing(folder) - before)
            if written != sorted(writes):
                problems.append("%s: wrote %r, expected %r" % (line, written[:10], writes))
    for p in problems:
        print(p)
    print("%d cases, %d problems" % (checks, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
