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
from run_scripts import expectations, problems_of, run_folder  # noqa: E402


def run_one(bndrun, folder, name):
    expected = expectations(os.path.join(folder, name))
    work = tempfile.mkdtemp(prefix='zd-dbscript-')
    try:
        for n in os.listdir(folder):
            if n.endswith('.bnd'):
                shutil.copy(os.path.join(folder, n), work)
        fixture = os.path.join(work, 'stable.bdb')
        make_stable_db.main(['make_stable_db.py', fixture, '--compress'])
        proc = subprocess.run([bndrun, name, expected[4], '--db', fixture], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    stdout = proc.stdout.decode('latin-1')
    text = stdout + proc.stderr.decode('latin-1')
    return problems_of(expected, proc.returncode, stdout, text), text


def main():
    return run_folder(sys.argv, run_one, 'database script tests', __doc__)


if __name__ == '__main__':
    sys.exit(main())
