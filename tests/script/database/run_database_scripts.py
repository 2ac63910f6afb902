#!/usr/bin/env python3
"""Runs the database script tests: each ".bnd" file of a folder through
bndrun with the stable database of make_stable_db.py loaded (--db), and
checks what the file states, as run_scripts.py does for the other script
tests ("// out:", "// log:", "// status:", "// entry:").

Every test runs in a fresh temporary folder holding a copy of the scripts
and a newly written "stable.bdb", so a test may save and load files there.

usage: run_database_scripts.py BNDRUN FOLDER [NAME...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..'))
import make_stable_db  # noqa: E402
from run_scripts import expectations  # noqa: E402


def run_one(bndrun, folder, name):
    out, logs, error, status, entry = expectations(os.path.join(folder, name))
    work = tempfile.mkdtemp(prefix='zd-dbscript-')
    try:
        for n in os.listdir(folder):
            if n.endswith('.bnd'):
                shutil.copy(os.path.join(folder, n), work)
        fixture = os.path.join(work, 'stable.bdb')
        make_stable_db.main(['make_stable_db.py', fixture, '--compress'])
        proc = subprocess.run([bndrun, name, entry, '--db', fixture], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    text = proc.stdout.decode('latin-1') + proc.stderr.decode('latin-1')
    problems = []
    if proc.returncode != status:
        problems.append('exit status %d, expected %d' % (proc.returncode, status))
    printed = [l[len('Sortie: '):] for l in proc.stdout.decode('latin-1').split('\n')
               if l.startswith('Sortie: ')]
    if error is None and printed != out:
        problems.append('printed %r, expected %r' % (printed, out))
    for want in logs:
        if want not in text:
            problems.append('log lacks %r' % want)
    return problems, text


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bndrun, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or sorted(n for n in os.listdir(folder)
                                   if n.endswith('.bnd') and not n.startswith('inc_'))
    failed = 0
    for name in names:
        problems, text = run_one(bndrun, folder, name)
        if problems:
            failed += 1
            print('FAIL %s' % name)
            for p in problems:
                print('  ' + p)
            print('  --- log ---')
            for l in text.split('\n'):
                print('  | ' + l)
        else:
            print('ok   %s' % name)
    print('%d of %d database script tests passed' % (len(names) - failed, len(names)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
