#!/usr/bin/env python3
"""Builds the sample game's menu background: a picture and its material kit.

    make_menu_kit.py ZDTOOL [FOLDER]

ZDTOOL is the project's zdtool program; FOLDER defaults to data/menus. The
picture Background.tga is a calm dark green, lighter at the top, that the
game's screens lay under their text so that each screen covers the one
before it. "zdtool sprite-import" makes its kit Background.msh from the
picture and a sprite map whose one sprite is the whole picture (magenta
corner pixels); the kit's one material is named "Background".
The same program gives the same bytes.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
SIZE = 64


def tga(pixels):
    """An uncompressed 24-bit TGA (an opaque material), rows bottom first as
    the engine reads them; pixels[y][x] = (r, g, b) with y = 0 the top row."""
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 24, 0)
    body = bytearray()
    for y in reversed(range(SIZE)):
        for r, g, b in pixels[y]:
            body += bytes((b, g, r))
    return header + bytes(body)


def background():
    rows = []
    for y in range(SIZE):
        shade = 1.0 - 0.45 * y / (SIZE - 1)
        rows.append([(int(18 * shade), int(58 * shade), int(34 * shade))] * SIZE)
    return rows


def sprite_map():
    rows = [[(0, 0, 0)] * SIZE for _ in range(SIZE)]
    rows[0][0] = (255, 0, 255)
    rows[SIZE - 1][SIZE - 1] = (255, 0, 255)
    return rows


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    zdtool = argv[1]
    folder = argv[2] if len(argv) > 2 else os.path.join(ROOT, 'data', 'menus')
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, 'Spritemap'))
        with open(os.path.join(work, 'Background.tga'), 'wb') as f:
            f.write(tga(background()))
        with open(os.path.join(work, 'Spritemap', 'Background.tga'), 'wb') as f:
            f.write(tga(sprite_map()))
        kit = os.path.join(work, 'Background.msh')
        subprocess.run([zdtool, 'sprite-import', kit, work, 'Background.tga'], check=True)
        for name in ('Background.tga', 'Background.msh'):
            shutil.copyfile(os.path.join(work, name), os.path.join(folder, name))
    print('%s: Background.tga and Background.msh' % folder)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
