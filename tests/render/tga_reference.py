#!/usr/bin/env python3
"""An independent reference for the engine's TGA pictures, written from the
file format and the conversion rules alone (struct and zlib only).

  tga_reference.py write DIR     writes sample TGA and packed files into DIR and
                                 prints, per file, "file NAME W H" and the
                                 expected 0xAARRGGBB words
  tga_reference.py read FILE     prints the header and pixels of a TGA file
  tga_reference.py conversions   prints test vectors of the pixel operations
"""
import os
import struct
import sys
import zlib


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


# ---------------------------------------------------------------- writing

def tga_header(width, height, depth, id_field=b'', colour_map=False, descriptor=0):
    cmap = struct.pack('<HHB', 0, 256, 24) if colour_map else b'\0' * 5
    image_type = 1 if colour_map else 2
    return (struct.pack('<BBB', len(id_field), 1 if colour_map else 0, image_type) + cmap +
            struct.pack('<HHHHBB', 0, 0, width, height, depth, descriptor) + id_field)


class Lcg:
    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0xFFFFFFFF
        return self.s >> 8


def sample_files(rng):
    """(name, bytes, width, height, expected words) of each sample picture."""
    files = []
    # 32-bit: the bytes are the words.
    w, h = 3, 2
    words = [rng.next() & 0xFFFFFFFF | (rng.next() & 0xFF) << 24 for _ in range(w * h)]
    body = b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in words)
    files.append(('p32.tga', tga_header(w, h, 32, b'hello', descriptor=8) + body, w, h,
                  [v & 0xFFFFFFFF for v in words]))
    # 24-bit: blue, green, red; alpha 0xFF.
    w, h = 5, 4
    raw = bytes(rng.next() & 0xFF for _ in range(w * h * 3))
    expected = [0xFF000000 | raw[3 * i + 2] << 16 | raw[3 * i + 1] << 8 | raw[3 * i]
                for i in range(w * h)]
    files.append(('p24.tga', tga_header(w, h, 24, b'x' * 255, descriptor=0x20) + raw, w, h,
                  expected))
    # 16-bit: 1-5-5-5 words, top bit ignored.
    w, h = 4, 3
    values = [rng.next() & 0xFFFF for _ in range(w * h - 1)] + [0xFFFF]
    expected = []
    for v in values:
        r, g, b = (v >> 10) & 31, (v >> 5) & 31, v & 31
        expected.append(0xFF000000 | (r << 3) << 16 | (g << 3) << 8 | (b << 3))
    files.append(('p16.tga', tga_header(w, h, 16) + b''.join(struct.pack('<H', v) for v in values),
                  w, h, expected))
    # 8-bit: a palette of 256 blue-green-red triples.
    w, h = 7, 3
    palette = [(rng.next() & 0xFF, rng.next() & 0xFF, rng.next() & 0xFF) for _ in range(256)]
    indices = bytes(rng.next() & 0xFF for _ in range(w * h))
    expected = [0xFF000000 | palette[i][2] << 16 | palette[i][1] << 8 | palette[i][0]
                for i in indices]
    pal = b''.join(bytes(t) for t in palette)
    files.append(('p8.tga', tga_header(w, h, 8, b'id', colour_map=True) + pal + indices, w, h,
                  expected))
    return files


def chunk_container(payload, compress):
    start = struct.pack('<IIIII', 0xAAAAAAAA, 0, 7, 0, 0)
    body = start + struct.pack('<I', 0xBBBBBBBB) + payload
    body += b'\0' * ((4 - len(body) % 4) % 4)
    body += struct.pack('<I', 0xCCCCCCCC)
    body = body[:4] + struct.pack('<I', len(body)) + body[8:]
    if not compress:
        return body
    packed = zlib.compress(body)
    return struct.pack('<III', 0xFFFFFFFF, len(body), len(packed)) + packed


def write(directory):
    rng = Lcg(20240613)
    for name, data, w, h, expected in sample_files(rng):
        with open(os.path.join(directory, name), 'wb') as out:
            out.write(data)
        print('file %s %d %d' % (name, w, h))
        print(' '.join('%08X' % v for v in expected))
        if name == 'p24.tga':
            for packed_name, compress in (('k24.btz', False), ('z24.btz', True)):
                with open(os.path.join(directory, packed_name), 'wb') as out:
                    out.write(chunk_container(data, compress))
                print('file %s %d %d' % (packed_name, w, h))
                print(' '.join('%08X' % v for v in expected))


# ---------------------------------------------------------------- reading

def read(path):
    data = open(path, 'rb').read()
    id_length, cmap_type, image_type = struct.unpack_from('<BBB', data, 0)
    width, height, depth, descriptor = struct.unpack_from('<HHBB', data, 12)
    print('tga %d %d %d %d %d %d' % (width, height, depth, descriptor, image_type, len(data)))
    offset = 18 + id_length
    words = []
    for i in range(width * height):
        if depth == 32:
            words.append('%08X' % struct.unpack_from('<I', data, offset + 4 * i))
        elif depth == 16:
            words.append('%04X' % struct.unpack_from('<H', data, offset + 2 * i))
    print(' '.join(words))


# ---------------------------------------------------------------- conversions

def to_byte(v):
    v = min(max(v, 0.0), 1.0)
    return int(round(f32(v * 255.0)))  # round() takes ties to even


def hls_channels(hue, lightness, saturation):
    if lightness > 1.0:
        lightness = 1.0
    if lightness <= 0.5:
        m2 = f32(lightness * f32(1.0 + saturation))
    else:
        m2 = f32(f32(lightness + saturation) - f32(lightness * saturation))
    if not m2 > 0.0:
        return None
    m1 = f32(f32(2.0 * lightness) - m2)
    h = f32(f32(hue * f32(0.0027777778)) * 6.0)
    if not -1.0 < h < 6.0:
        return None
    sector = int(h)
    frac = f32(h - sector)
    step = f32(f32(m2 - m1) * frac)
    top, bottom = to_byte(m2), to_byte(m1)
    rising, falling = to_byte(f32(m1 + step)), to_byte(f32(m2 - step))
    return [(top, rising, bottom), (falling, top, bottom), (bottom, top, rising),
            (bottom, falling, top), (rising, bottom, top), (top, bottom, falling)][sector]


def hls_to_rgb(hue, lightness, saturation):
    rgb = hls_channels(hue, lightness, saturation)
    if rgb is None:
        return 0xFF000000
    return 0xFF000000 + rgb[0] * 65536 + rgb[1] * 256 + rgb[2]


def colourize(pixel, hue, saturation, offset):
    lightness = f32(f32(offset + f32((pixel & 0xFF) / 255.0)) - 0.5)
    rgb = hls_channels(hue, lightness, saturation) or (0, 0, 0)
    return (pixel & 0xFF000000) | rgb[0] << 16 | rgb[1] << 8 | rgb[2]


def channels(p):
    return [(p >> s) & 0xFF for s in (24, 16, 8, 0)]


def average(a, b):
    # Each channel halved with its lowest bit dropped, then added.
    ca, cb = channels(a), channels(b)
    out = 0
    for x, y in zip(ca, cb):
        out = out << 8 | ((x >> 1) & 0x7E) + ((y >> 1) & 0x7E)
    return out


def blend(layer, pixel):
    a = layer >> 24
    if a == 0:
        return pixel
    cl, cp = channels(layer), channels(pixel)
    out = cp[0]
    for x, y in zip(cp[1:], cl[1:]):
        out = out << 8 | (x * (255 - a)) // 256 + (y * a) // 256
    return out


def c4444(p):
    a, r, g, b = channels(p)
    return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4


def c1555(p):
    a, r, g, b = channels(p)
    return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3


def c565(p):
    _, r, g, b = channels(p)
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def c555(v):
    r, g, b = v >> 11, (v >> 5) & 63, v & 31
    return r << 10 | (g >> 1) << 5 | b


def conversions():
    hues = [-90.0, -60.0, -59.9, -30.0, 0.0, 30.0, 59.9, 60.0, 90.0, 120.0, 180.0, 200.5, 240.0,
            300.0, 330.0, 359.0, 359.99, 360.0, 400.0]
    lights = [-0.1, 0.0, 0.1, 0.25, 0.5, 0.50001, 0.75, 0.9, 1.0, 1.2]
    sats = [0.0, 0.3, 0.5, 1.0, 1.5]
    for h in hues:
        for l in lights:
            for s in sats:
                h32, l32, s32 = f32(h), f32(l), f32(s)
                print('hls %08X %08X %08X %08X' % (bits(h32), bits(l32), bits(s32),
                                                   hls_to_rgb(h32, l32, s32)))
    rng = Lcg(7)
    for _ in range(300):
        p = rng.next() << 8 & 0xFFFFFFFF | rng.next() & 0xFF
        q = rng.next() << 8 & 0xFFFFFFFF | rng.next() & 0xFF
        if rng.next() % 5 == 0:
            q &= 0x00FFFFFF  # transparent layer pixels are left out
        print('avg %08X %08X %08X' % (p, q, average(p, q)))
        print('blend %08X %08X %08X' % (q, p, blend(q, p)))
        print('c4444 %08X %04X' % (p, c4444(p)))
        print('c1555 %08X %04X' % (p, c1555(p)))
        print('c565 %08X %04X' % (p, c565(p)))
        print('c555 %04X %04X' % (p & 0xFFFF, c555(p & 0xFFFF)))
        hue = f32((rng.next() % 4000) / 10.0 - 20.0)
        sat = f32((rng.next() % 1000) / 1000.0)
        off = f32((rng.next() % 1000) / 1000.0)
        print('colourize %08X %08X %08X %08X %08X' % (p, bits(hue), bits(sat), bits(off),
                                                      colourize(p, hue, sat, off)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'write':
        write(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'read':
        read(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == 'conversions':
        conversions()
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
