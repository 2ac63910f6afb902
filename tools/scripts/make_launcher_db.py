#!/usr/bin/env python3
"""Builds the launcher's caption database data/launcher/Local.bdb.

    make_launcher_db.py [OUTPUT.bdb] [--dump]

The launcher reads the captions of its buttons from "Local.bdb" in its own
folder: the table Local_Strings, one row per text number, one string column
per language (the columns the launcher picks by the user's language:
Deutsch, Espagnol, Fran\\xe7ais, Italien, Dutch, Russe and English). The texts:
1922 Play, 1923 Install (game not installed), 1924 Install (game installed;
shown as stored, so stored in capitals), 16 Options and 1863 Quit. The
launcher's font has the Windows-1252 characters only, so the Russian column
holds the captions in Latin transliteration.

Written by the independent ".bdb" writer of the database tests
(tests/database/bdb_reference.py), plain, so the same sources give the same
bytes. --dump prints its text dump.
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, 'tests', 'database'))
import bdb_reference as bdb  # noqa: E402
import bdb_recipe  # noqa: E402

I, S = bdb.INT_T, bdb.STRING_T

LANGUAGES = ['Deutsch', 'Espagnol', 'Fran\u00e7ais', 'Italien', 'Dutch', 'Russe', 'English']

# Text number: one text per language, in LANGUAGES order.
TEXTS = [
    (16, ['Optionen', 'Opciones', 'Options', 'Opzioni', 'Opties', 'Nastroyki', 'Options']),
    (1863, ['Beenden', 'Salir', 'Quitter', 'Esci', 'Afsluiten', 'Vykhod', 'Quit']),
    (1922, ['Spielen', 'Jugar', 'Jouer', 'Gioca', 'Spelen', "Igrat'", 'Play']),
    (1923, ['Installieren', 'Instalar', 'Installer', 'Installa', 'Installeren', "Ustanovit'", 'Install']),
    (1924, ['NEU INSTALLIEREN', 'REINSTALAR', 'R\u00c9INSTALLER', 'REINSTALLA', 'HERINSTALLEREN',
            "PEREUSTANOVIT'", 'REINSTALL']),
]


def cp1252(text):
    """The text's Windows-1252 bytes as the writer's latin-1 string."""
    return text.encode('cp1252').decode('latin-1')


def build_tables():
    columns = [('Local_Strings_ID', I)] + [(cp1252(name), S) for name in LANGUAGES]
    rows = []
    for key, texts in TEXTS:
        if len(texts) != len(LANGUAGES):
            raise SystemExit('text %d: %d texts for %d languages' % (key, len(texts), len(LANGUAGES)))
        rows.append(tuple([key] + [cp1252(t) for t in texts]))
    return 1, [bdb_recipe.table('Local_Strings', 1, columns, rows)]


def main(argv):
    return bdb_recipe.write(argv, os.path.join(ROOT, 'data', 'launcher', 'Local.bdb'), *build_tables())


if __name__ == '__main__':
    sys.exit(main(sys.argv))
