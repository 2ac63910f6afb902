#!/usr/bin/env python3
"""Builds the game's and the launcher's fonts from outline fonts.

    make_fonts.py ZDTOOL [GAME_FOLDER [LAUNCHER_FOLDER]]

ZDTOOL is the project's zdtool program; the folders default to data/fonts
and data/launcher/fonts. Each font below becomes three files made by
"zdtool font": NAME.tga (the glyph sheet), NAME.def (its character map) and
NAME.msh (its material kit, one material named NAME). They cover the
Windows-1252 codes 0x20 to 0xFF.

The faces are the Debian fonts that stand in for the Windows ones the game
names: Liberation Sans has the metrics of "Arial"; DejaVu Sans stands for
the dialogs' "MS Sans Serif" (8 points: lines of 13 pixels) and its bold for
the launcher's "Trebuchet MS" captions. The sizes are line heights in pixels
(ascent plus descent); Arial14x10 is also stretched to an average character
width of 10 pixels, the font that the renderers' text command asks for
("Arial", height 14, width 10).

The same FreeType and fonts give the same bytes.
"""
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

LIBERATION = '/usr/share/fonts/truetype/liberation/'
DEJAVU = '/usr/share/fonts/truetype/dejavu/'

# (name, font file, line height, average width or None)
GAME_FONTS = [
    ('Arial14x10', LIBERATION + 'LiberationSans-Regular.ttf', 14, 10),
    ('Arial12', LIBERATION + 'LiberationSans-Regular.ttf', 12, None),
    ('Arial16', LIBERATION + 'LiberationSans-Regular.ttf', 16, None),
    ('Arial20', LIBERATION + 'LiberationSans-Regular.ttf', 20, None),
    ('Arial16Bold', LIBERATION + 'LiberationSans-Bold.ttf', 16, None),
    ('Arial24Bold', LIBERATION + 'LiberationSans-Bold.ttf', 24, None),
    ('MSSansSerif13', DEJAVU + 'DejaVuSans.ttf', 13, None),
]

LAUNCHER_FONTS = [
    ('Trebuchet18Bold', DEJAVU + 'DejaVuSans-Bold.ttf', 18, None),
    ('Trebuchet32Bold', DEJAVU + 'DejaVuSans-Bold.ttf', 32, None),
    ('MSSansSerif13', DEJAVU + 'DejaVuSans.ttf', 13, None),
]


def build(zdtool, folder, fonts):
    os.makedirs(folder, exist_ok=True)
    for name, font, height, width in fonts:
        command = [zdtool, 'font', font, folder, name, str(height)]
        if width:
            command.append(str(width))
        subprocess.run(command, check=True)


def main():
    if len(sys.argv) < 2 or len(sys.argv) > 4:
        sys.exit(__doc__)
    zdtool = sys.argv[1]
    game = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'data', 'fonts')
    launcher = sys.argv[3] if len(sys.argv) > 3 else os.path.join(ROOT, 'data', 'launcher', 'fonts')
    build(zdtool, game, GAME_FONTS)
    build(zdtool, launcher, LAUNCHER_FONTS)


if __name__ == '__main__':
    main()
