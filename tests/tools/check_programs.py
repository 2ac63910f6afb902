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


def bndrun_writes_nothing(program):
    """bndrun compiles a source in memory: neither $TMPDIR nor the source's
    folder gains a file, and links planted in $TMPDIR under the names a
    compiled temporary could take (from the process id) are left alone."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(folder, "main.bnd"), "w") as f:
            f.write("export func void Main() { FOO 7; }\n")
        precious = os.path.join(folder, "precious")
        with open(precious, "w") as f:
            f.write("keep")

        def plant():
            for suffix in (".bxe", ".bxe.zdtmp"):
                os.symlink(precious, os.path.join(tmp, "bndrun-%d%s" % (os.getpid(), suffix)))

        env = dict(os.environ, TMPDIR=tmp)
        proc = subprocess.run([program, "main.bnd"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                              preexec_fn=plant)
        out = proc.stdout.decode("latin-1")
        written = [f for f in os.listdir(tmp) if not os.path.islink(os.path.join(tmp, f))]
        written += [f for f in os.listdir(folder) if f not in ("main.bnd", "precious")]
        with open(precious) as f:
            kept = f.read() == "keep"
        if proc.returncode != 0 or "Sortie: 7" not in out or written or not kept:
            return ["bndrun main.bnd: status %d, wrote %r, link target kept %s, output %r" %
                    (proc.returncode, written, kept, out[-300:])]
    return []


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
        if name == "bndrun":
            checks += 1
            problems += bndrun_writes_nothing(program)
    for p in problems:
        print(p)
    print("%d passed, %d failed" % (checks - len(problems), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
