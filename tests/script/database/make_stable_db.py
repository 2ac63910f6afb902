#!/usr/bin/env python3
"""Writes the small stable database that the database script tests open.

    make_stable_db.py FILE [--compress]

It is written with the independent ".bdb" writer of the database tests
(tests/database/bdb_reference.py), so the scripts read a file that the
engine did not write itself.

  Ecuries (id 1): ID, Nom, Budget, fReputation
  Chevaux (id 2): ID, Nom, Age, fkIDEcurie, Forme, Gains_ilist, Temps_flist
  Joueurs (id 5): ID, Nom, fkIDEcurie

Column ids differ from the column positions on purpose.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'database'))
import bdb_reference as bdb  # noqa: E402

INT, FLOAT, TEXT, FLIST, ILIST = bdb.INT_T, bdb.FLOAT_T, bdb.STRING_T, bdb.FLIST_T, bdb.ILIST_T

TABLES = [
    ('Ecuries', 1, 9,
     [('ID', 0, INT), ('Nom', 4, TEXT), ('Budget', 2, INT), ('fReputation', 9, FLOAT)],
     [(1, 'Ecurie du Lac', 50000, 1.5),
      (2, 'Haras du Nord', 120000, 3.25),
      (3, 'Les Pins', 8000, 0.5)]),
    ('Chevaux', 2, 12,
     [('ID', 0, INT), ('Nom', 12, TEXT), ('Age', 3, INT), ('fkIDEcurie', 5, INT),
      ('Forme', 6, FLOAT), ('Gains_ilist', 7, ILIST), ('Temps_flist', 8, FLIST)],
     [(1, 'Eclair', 4, 1, 0.75, [1000, 250], [61.5]),
      (2, 'Tonnerre', 6, 2, 0.5, [], []),
      (3, 'Brume', 3, 1, 0.875, [50], [63.0, 62.5]),
      (4, 'Zephyr', 5, 3, 0.25, [0, 0, 7], []),
      (5, 'Orage', 7, 2, 0.625, [12000], [60.25]),
      (6, 'Aster', 2, 0, 0.5, [], [])]),
    ('Joueurs', 5, 2,
     [('ID', 0, INT), ('Nom', 1, TEXT), ('fkIDEcurie', 2, INT)],
     [(1, 'Joueur', 1)]),
]


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 1
    with open(argv[1], 'wb') as f:
        f.write(bdb.database_bytes(5, TABLES, '--compress' in argv[2:]))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
