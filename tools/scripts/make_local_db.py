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
    (1751, 'Cr\xe9ation du monde...', 'Making the world...'),
    # The sample game's screens (data/scripts/game.bnd).
    (3001, 'Nouvelle partie', 'New game'),
    (3002, 'Continuer', 'Continue'),
    (3003, 'H\xe9berger une partie', 'Host a game'),
    (3004, 'Rejoindre une partie', 'Join a game'),
    (3005, 'Options', 'Options'),
    (3006, 'Quitter', 'Quit'),
    (3010, 'Semaine', 'Week'),
    (3011, 'Ann\xe9e', 'Year'),
    (3012, 'Tr\xe9sorerie', 'Treasury'),
    (3013, 'Chevaux', 'Horses'),
    (3014, 'Personnel', 'Staff'),
    (3015, 'B\xe2timents', 'Buildings'),
    (3016, 'Budget de la semaine', 'Budget of the week'),
    (3017, 'Informations', 'Informations'),
    (3018, 'Nouvelles', 'News'),
    (3020, 'Fin de semaine', 'End the week'),
    (3021, 'R\xe9union de courses', 'Race meeting'),
    (3022, 'Vente aux ench\xe8res', 'Auction'),
    (3023, 'Sauvegarder', 'Save'),
    (3024, 'Menu principal', 'Main menu'),
    (3025, 'Acheter un cheval', 'Buy a horse'),
    (3030, 'Courses de la semaine', 'Races of the week'),
    (3031, 'Partants', 'Runners'),
    (3032, 'Cote', 'Odds'),
    (3033, 'Pronostic', 'Tip'),
    (3034, 'Parier 1000 sur le cheval choisi', 'Bet 1000 on the chosen horse'),
    (3035, 'Regarder la course', 'Watch the race'),
    (3036, 'Pari plac\xe9', 'Bet placed'),
    (3037, 'Retour', 'Back'),
    (3038, 'Aucune course cette semaine', 'No race this week'),
    (3039, 'Engager un cheval', 'Enter a horse'),
    (3040, 'Course', 'Race'),
    (3041, 'Cam\xe9ra', 'Camera'),
    (3042, 'Cravache', 'Whip'),
    (3043, 'Acc\xe9l\xe9rer', 'Faster'),
    (3044, 'Vitesse du jeu', 'Game speed'),
    (3045, 'Ralentir', 'Slower'),
    (3046, 'Vue', 'View'),
    (3047, 'suivre le cheval', 'following the horse'),
    (3048, 'cam\xe9ras de la piste', 'track cameras'),
    (3050, 'R\xe9sultats', 'Results'),
    (3051, 'Gains', 'Prize'),
    (3052, 'Paris', 'Bets'),
    (3053, 'Continuer', 'Continue'),
    (3060, 'Ench\xe8re', 'Bid'),
    (3061, 'Offre', 'Offer'),
    (3062, 'Adjug\xe9', 'Sold'),
    (3063, 'Surench\xe9rir', 'Raise the bid'),
    (3070, 'Langue', 'Language'),
    (3071, 'La fen\xeatre de configuration s\x27ouvre avec GameZD -setupalone',
     'The setup dialog opens with GameZD -setupalone'),
    (3080, 'Partie sauvegard\xe9e', 'Game saved'),
    (3081, 'Aucune partie sauvegard\xe9e', 'No saved game'),
    (3082, 'En attente des joueurs...', 'Waiting for players...'),
    (3083, 'Connect\xe9 \xe0 l\x27h\xf4te', 'Connected to the host'),
    (3084, 'Un joueur est parti', 'A player left'),
]
FORMATED_STRINGS = [
    (1, 'Semaine %d', 'Week %d'),
    (2, '%d secondes', '%d seconds'),
    # The informations and news of the week simulation.
    (129, 'La saison des courses commence', 'The racing season begins'),
    (130, 'La saison des courses touche \xe0 sa fin', 'The racing season draws to its end'),
    (131, 'Les travaux d\x27un b\xe2timent sont termin\xe9s', 'The works on a building are finished'),
    (138, 'Votre tr\xe9sorerie est n\xe9gative', 'Your treasury is negative'),
    (169, 'Il g\xe8le', 'Frost'),
    (170, 'Il pleut', 'Rain'),
    (171, 'Le beau temps revient', 'The weather clears'),
    (173, 'Un cheval monte de niveau', 'A horse moves up a level'),
    (174, 'Un cheval monte de niveau', 'A horse moves up a level'),
    (175, 'Un champion prend sa retraite', 'A champion retires'),
    (186, 'Un cheval a \xe9t\xe9 vendu', 'A horse was sold'),
    (187, 'Un cheval n\x27a pas trouv\xe9 d\x27acheteur', 'A horse found no buyer'),
    (343, 'Un cheval prend sa retraite', 'A horse retires'),
    (132, 'Le v\xe9t\xe9rinaire est pass\xe9', 'The vet came by'),
    (133, 'Le v\xe9t\xe9rinaire approuve la ration', 'The vet approves the feed'),
    (134, 'Un poulain est n\xe9', 'A foal is born'),
    (135, 'Un cheval est bless\xe9', 'A horse is injured'),
    (136, 'Un cheval est malade', 'A horse is ill'),
    (137, 'Un cheval est gu\xe9ri', 'A horse is cured'),
    (139, 'Le personnel a bon moral', 'The staff are in good spirits'),
    (140, 'Le moral du personnel baisse', 'The staff morale is low'),
    (141, 'Le personnel est tr\xe8s m\xe9content', 'The staff are very unhappy'),
    (142, 'Du personnel ext\xe9rieur a \xe9t\xe9 engag\xe9', 'External staff were hired'),
    (144, 'Un b\xe2timent est propos\xe9', 'A building is offered'),
    (145, 'Du personnel se propose', 'Staff offer their services'),
    (149, 'Des chevaux sont \xe0 vendre', 'Horses are for sale'),
    (150, 'Vous \xeates invit\xe9 \xe0 une vente aux ench\xe8res', 'You are invited to an auction'),
    (151, 'La vente aux ench\xe8res approche', 'The auction is near'),
    (163, 'Je prends !', 'I take it!'),
    (164, 'Plus haut !', 'Higher!'),
    (165, 'Voil\xe0 mon offre', 'Here is my offer'),
    (166, 'J\x27ench\xe9ris', 'I bid'),
    (167, 'Premi\xe8re offre', 'First bid'),
    (176, 'Classement des \xe9curies', 'Stable rankings'),
    (184, 'Fin de pension', 'A boarding stay ends'),
    (357, 'Il g\xe8le', 'Frost'),
    (358, 'Il g\xe8le', 'Frost'),
    (359, 'Il pleut', 'Rain'),
    (360, 'Il pleut', 'Rain'),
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
