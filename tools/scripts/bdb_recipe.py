"""What every database recipe of tools/scripts shares: the output file named
by its arguments, written through a temporary file renamed over the old one
(so a failed run never leaves half a file), then the text dump (--dump) or a
one-line summary.

A recipe's main is:  bdb_recipe.write(argv, default_out, *build_tables())
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, 'tests', 'database'))
import bdb_reference as bdb  # noqa: E402


def table(name, tid, columns, rows):
    """A table of the writer: columns [(name, type)], the key first; rows
    tuples in column order."""
    cols = [(cname, i, ctype) for i, (cname, ctype) in enumerate(columns)]
    for row in rows:
        if len(row) != len(cols):
            raise SystemExit('%s: a row of %d cells for %d columns' % (name, len(row), len(cols)))
    return (name, tid, len(cols) - 1, cols, [tuple(r) for r in rows])


def write(argv, default_out, max_table, tables, compress=False, count_columns=False):
    """Writes the tables to the first argument that is not an option (else
    default_out); the summary counts the columns too with count_columns."""
    args = [a for a in argv[1:] if not a.startswith('--')]
    out = args[0] if args else default_out
    data = bdb.database_bytes(max_table, tables, compress)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, out)
    if '--dump' in argv:
        sys.stdout.buffer.write(bdb.dump(bdb.read_database(data)).encode('latin-1'))
    elif count_columns:
        print('%s: %d tables, %d columns, %d bytes' % (
            out, len(tables), sum(len(t[3]) for t in tables), len(data)))
    else:
        print('%s: %d tables, %d bytes' % (out, len(tables), len(data)))
    return 0
