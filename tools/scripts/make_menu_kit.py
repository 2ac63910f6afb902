#!/usr/bin/env python3
"""Builds the sample game's menu kit: the background, the panel, the title
bar, the mouse pointer and the race screen's shade.

    make_menu_kit.py ZDTOOL [FOLDER]

ZDTOOL is the project's zdtool program; FOLDER defaults to data/menus. The
picture Background.tga is a calm dark green, lighter at the top, that the
game's screens lay under their text so that each screen covers the one
before it. "zdtool sprite-import" makes its kit Background.msh from the
picture and a sprite map whose one sprite is the whole picture (magenta
corner pixels); the kit's one material is named "Background".
The screens are panels with a title: Panel.tga (a dark plate with a thin
light frame, stretched over the screen's working area) with its kit
Panel.msh (material "Panel"), and Title.tga (a gold band, lighter at its
middle, under each screen's title) with its kit Title.msh (material
"Title"). The shade Shade.tga is a plain dark green that the race screen
lays under its lines over the race view (kit Shade.msh, material "Shade").
Each kit is made the same way as the background's. The pointer Cursor.tga
is a white arrow with a black edge on a clear ground (32 x 32, its tip at
the top-left corner, where the game puts the pointer's point), and its kit
Cursor.msh has the one material "Cursor", drawn with alpha test.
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
PANEL = 256
TITLE_W, TITLE_H = 256, 16


def tga_sized(pixels, width, height):
    """An uncompressed 24-bit TGA (an opaque material), rows bottom first as
    the engine reads them; pixels[y][x] = (r, g, b) with y = 0 the top row."""
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    body = bytearray()
    for y in reversed(range(height)):
        for r, g, b in pixels[y]:
            body += bytes((b, g, r))
    return header + bytes(body)


def panel():
    """A dark green-grey plate with a one-pixel light frame and a darker
    line inside it. The plate is of one colour: a gradient over the
    screen's height shows as a step in 16-bit colour, where the plate
    looks as if it ended."""
    rows = []
    for y in range(PANEL):
        row = []
        for x in range(PANEL):
            edge = min(x, y, PANEL - 1 - x, PANEL - 1 - y)
            if edge == 0:
                row.append((150, 170, 120))
            elif edge == 1:
                row.append((4, 12, 8))
            else:
                row.append((9, 27, 20))
        rows.append(row)
    return rows


def title():
    """A gold band, lightest along its middle line."""
    rows = []
    for y in range(TITLE_H):
        k = 1.0 - abs(y - (TITLE_H - 1) / 2.0) / TITLE_H
        rows.append([(int(120 * k), int(92 * k), int(30 * k))] * TITLE_W)
    return rows


def whole_map(width, height):
    rows = [[(0, 0, 0)] * width for _ in range(height)]
    rows[0][0] = (255, 0, 255)
    rows[height - 1][width - 1] = (255, 0, 255)
    return rows


def tga32(pixels, size):
    """An uncompressed 32-bit TGA with alpha, rows from the top (the order
    the pointer's quad reads its texture in); pixels[y][x] = (r, g, b, a)
    with y = 0 the top row."""
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 0x28)
    body = bytearray()
    for y in range(size):
        for r, g, b, a in pixels[y]:
            body += bytes((b, g, r, a))
    return header + bytes(body)


CURSOR = 32
# The arrow's outline, tip first, in pixels of the 32 x 32 picture.
ARROW = [(0, -1), (0, 21), (5, 16), (9, 25), (12, 24), (8, 15), (15, 15)]


def inside(polygon, x, y):
    """Even-odd test of a pixel's middle."""
    px, py = x + 0.5, y + 0.5
    hit = False
    for i, (x0, y0) in enumerate(polygon):
        x1, y1 = polygon[(i + 1) % len(polygon)]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def cursor():
    shape = [[inside(ARROW, x, y) for x in range(CURSOR)] for y in range(CURSOR)]
    rows = []
    for y in range(CURSOR):
        row = []
        for x in range(CURSOR):
            if not shape[y][x]:
                row.append((0, 0, 0, 0))
                continue
            edge = any(not (0 <= x + dx < CURSOR and 0 <= y + dy < CURSOR and shape[y + dy][x + dx])
                       for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
            row.append((0, 0, 0, 255) if edge else (255, 255, 255, 255))
        rows.append(row)
    return rows


def background():
    rows = []
    for y in range(SIZE):
        shade = 1.0 - 0.45 * y / (SIZE - 1)
        rows.append([(int(18 * shade), int(58 * shade), int(34 * shade))] * SIZE)
    return rows


def shade():
    return [[(10, 30, 18)] * SIZE for _ in range(SIZE)]


def cursor_map():
    rows = [[(0, 0, 0, 255)] * CURSOR for _ in range(CURSOR)]
    rows[0][0] = (255, 0, 255, 255)
    rows[CURSOR - 1][CURSOR - 1] = (255, 0, 255, 255)
    return rows


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    zdtool = argv[1]
    folder = argv[2] if len(argv) > 2 else os.path.join(ROOT, 'data', 'menus')
    os.makedirs(folder, exist_ok=True)
    pictures = [('Background', background(), SIZE, SIZE), ('Panel', panel(), PANEL, PANEL),
                ('Title', title(), TITLE_W, TITLE_H), ('Shade', shade(), SIZE, SIZE)]
    kits = [(name, tga_sized(pixels, width, height), tga_sized(whole_map(width, height), width, height))
            for name, pixels, width, height in pictures]
    kits.append(('Cursor', tga32(cursor(), CURSOR), tga32(cursor_map(), CURSOR)))
    for name, picture, whole in kits:
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, 'Spritemap'))
            with open(os.path.join(work, name + '.tga'), 'wb') as f:
                f.write(picture)
            with open(os.path.join(work, 'Spritemap', name + '.tga'), 'wb') as f:
                f.write(whole)
            kit = os.path.join(work, name + '.msh')
            subprocess.run([zdtool, 'sprite-import', kit, work, name + '.tga'], check=True)
            for part in (name + '.tga', name + '.msh'):
                shutil.copyfile(os.path.join(work, part), os.path.join(folder, part))
    print('%s: Background, Panel, Title, Shade and Cursor (.tga and .msh)' % folder)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
