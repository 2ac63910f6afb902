#!/usr/bin/env python3
"""Builds the sample local settings database data/Database/Local.bdb.

    make_local_db.py [OUTPUT.bdb] [--dump]

The local settings are what the game reads at start-up and what its setup
rewrites: the chosen screen mode of the chosen display device, the sound
device, the language, the network connection, the display quality presets
and the two device flags, plus the texts of the setup in each language.
Column 0 of every table is its int key. The sample chooses 800 x 600 in 32
bits on one display device, the default sound output (all-zero identifier),
English, and the automatic display quality (ConfigVideo row 5); both device
flags are 1, as after a clean exit, so no setup dialog is asked for.

The file is written by the independent ".bdb" writer of the database tests
(tests/database/bdb_reference.py), plain, so the same sources give the same
bytes. --dump prints its text dump.
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, 'tests', 'database'))
import bdb_reference as bdb  # noqa: E402

I, F, S = bdb.INT_T, bdb.FLOAT_T, bdb.STRING_T

# Screen modes as the settings store them: (bit, width, height, colour depth).
MODES = [(1, 640, 480, 16), (2, 640, 480, 32), (4, 800, 600, 16), (8, 800, 600, 32),
         (16, 1024, 768, 16), (32, 1024, 768, 32), (64, 1280, 960, 16), (128, 1280, 960, 32),
         (1024, 1600, 1200, 16), (2048, 1600, 1200, 32)]
CHOSEN_MODE_BIT = 8

LANGUAGES = [('Fran\xe7ais', 'Francais'), ('English', 'English')]
CHOSEN_LANGUAGE = 2

# The setup's captions and a few texts of the sample game script, by text
# number: (French, English).
LOCAL_STRINGS = [
    (1, 'Bienvenue \xe0 Zandrel', 'Welcome to Zandrel'),
    (2, 'Au revoir', 'Goodbye'),
    (1099, 'Son', 'Sound'),
    (1929, 'Langue', 'Language'),
    (1930, 'Connexion', 'Connection'),
    (1931, 'Vid\xe9o', 'Video'),
    (1932, 'Acc\xe9l\xe9ration mat\xe9rielle', 'Hardware Acceleration'),
    # The race view's loading steps (game database "Chargements" rows 1 to 5).
    (2001, 'Chargement du champ de courses', 'Loading the racecourse'),
    (2002, 'Chargement du ciel', 'Loading the sky'),
    (2003, 'Chargement des chevaux', 'Loading the horses'),
    (2004, 'Chargement du d\xe9cor', 'Loading the scenery'),
    (2005, 'Pr\xeat', 'Ready'),
]
FORMATED_STRINGS = [
    (1, 'Semaine %d', 'Week %d'),
    (2, '%d secondes', '%d seconds'),
]

# Display quality presets, keys 1 to 6 (5: the automatic one).
CONFIG_COLUMNS = ['TexDepth', 'TexFilter', 'FarClip', 'LOD_Shadow', 'LOD_World', 'LOD_Horse',
                  'LOD_Texture_World', 'LOD_Texture_Horse']
CONFIGS = [
    (1, 16, 1, 1000, 1, 1, 1, 2, 1),
    (2, 16, 2, 2000, 1, 1, 2, 2, 2),
    (3, 32, 2, 3000, 1, 3, 2, 3, 2),
    (4, 32, 3, 3000, 2, 3, 3, 3, 3),
    (5, 16, 2, 3000, 1, 3, 2, 3, 2),
    (6, 32, 2, 3000, 1, 3, 3, 3, 3),
]


def table(name, tid, columns, rows):
    """columns: [(name, type)], the key first; rows: tuples in column order."""
    cols = [(cname, i, ctype) for i, (cname, ctype) in enumerate(columns)]
    for row in rows:
        if len(row) != len(cols):
            raise SystemExit('%s: a row of %d cells for %d columns' % (name, len(row), len(cols)))
    return (name, tid, len(cols) - 1, cols, [tuple(r) for r in rows])


def build_tables():
    mode_key = {bit: key for key, (bit, _, _, _) in enumerate(MODES, start=1)}
    guid = [('GUID1', I), ('GUID2', I), ('GUID3', I), ('GUID4', I)]
    tables = [
        table('Options', 1,
              [('Options_ID', I), ('ConfigVideo', I), ('fkIDVideoMode', I), ('fkIDSoundDevice', I),
               ('fkIDLanguage', I), ('fkIDNetConnection', I), ('bInit_SoundDevice', I),
               ('bInit_GraphicDevice', I)],
              [(1, 5, mode_key[CHOSEN_MODE_BIT], 1, CHOSEN_LANGUAGE, 3, 1, 1)]),
        table('VideoDevice', 2,
              [('VideoDevice_ID', I), ('Name', S), ('Info', S), ('Index', I), ('SurfaceFormat', I)] + guid,
              [(1, 'Default display', 'SDL', 0, 32, 0, 0, 0, 0)]),
        table('VideoMode', 3,
              [('VideoMode_ID', I), ('fkIDVideoDevice', I), ('Value', I), ('Width', I), ('Height', I),
               ('ColorDepth', I), ('Index', I)],
              [(key, 1, bit, w, h, depth, key - 1)
               for key, (bit, w, h, depth) in enumerate(MODES, start=1)]),
        table('SoundDevice', 4,
              [('SoundDevice_ID', I), ('Name', S), ('Index', I)] + guid,
              [(1, 'Default output', 0, 0, 0, 0, 0)]),
        table('Language', 5,
              [('Language_ID', I), ('SetupName', S), ('Name', S)],
              [(key, setup, name) for key, (setup, name) in enumerate(LANGUAGES, start=1)]),
        table('NetConnection', 6,
              [('IDconnection', I), ('Name', S)],
              [(1, 'Modem 56K'), (2, 'ADSL / Cable'), (3, 'LAN')]),
        table('ConfigVideo', 7,
              [('ConfigVideo_ID', I)] + [(c, I) for c in CONFIG_COLUMNS],
              CONFIGS),
        table('Local_Strings', 8,
              [('Local_Strings_ID', I)] + [(name, S) for _, name in LANGUAGES],
              LOCAL_STRINGS),
        table('Formated_Strings', 9,
              [('Formated_Strings_ID', I)] + [(name, S) for _, name in LANGUAGES],
              FORMATED_STRINGS),
    ]
    return len(tables), tables


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    out = args[0] if args else os.path.join(ROOT, 'data', 'Database', 'Local.bdb')
    max_table, tables = build_tables()
    data = bdb.database_bytes(max_table, tables, False)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, out)
    if '--dump' in argv:
        sys.stdout.buffer.write(bdb.dump(bdb.read_database(data)).encode('latin-1'))
    else:
        print('%s: %d tables, %d bytes' % (out, len(tables), len(data)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
