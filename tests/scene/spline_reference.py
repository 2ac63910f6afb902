#!/usr/bin/env python3
"""An independent model of the course curve, written from its description
alone (struct only, nothing of the engine), used by the scene tests.

    spline_reference.py FILE

writes a scene file holding one spline section to FILE (the chunk container
built here byte by byte) and prints what a curve built from it must hold:

    zone I Z          surface zone of sample I
    used Z FLAG       whether zone Z occurs
    curvature I V     curvature table entry I (I = 0 .. n)
    effort I V        cumulative effort of sample I
    mark I V          marks along the curve
    sample X V        the interpolated curvature at distance X
    point X C x y z   the point of curve C at distance X
    dir X C x y z     the unit tangent of curve C at distance X

Floats are 32-bit: every operation is rounded to single precision in the
order the curve performs it (curvature powers excepted: the test allows a
small relative error there).
"""
import math
import struct
import sys

START, DATA, END, INT, LIST_END = 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD, 0xEEEEEEEE
NAN = float('nan')
FLT_MAX = struct.unpack('<f', struct.pack('<I', 0x7F7FFFFF))[0]


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def chunk(cid, body, name=None):
    head = u32(cid) + u32(0)
    if name is None:
        head += u32(0)
    else:
        raw = name.encode() + b'\0'
        head += u32(1) + u32(len(raw)) + raw
    head += b'\0' * ((4 - (8 + len(head)) % 4) % 4)
    body = body + b'\0' * ((4 - len(body) % 4) % 4)
    size = 8 + len(head) + 4 + len(body) + 4
    return u32(START) + u32(size) + head + u32(DATA) + body + u32(END)


def count(n):
    return u32(INT) + u32(n)


def vec(v):
    return struct.pack('<3f', *v)


# ---------------------------------------------------------------- the course

N = 9
LENGTH = 80.0
SPU = f32(f32(N - 1) / f32(LENGTH))        # samples per unit, 0.1
SPACING = f32(f32(LENGTH) / f32(N - 1))    # 10
# Slopes of curve 0 (g = L.y x samples per unit) over every effort branch;
# sample 5's linear coefficient is NaN and takes sample 4's.
SLOPES = [0.5, 0.2, 0.1, -0.1, -0.5, None, 0.3, 0.15, -0.3]

curve0 = {'P': [], 'L': [], 'Q': []}
curve1 = {'P': [], 'L': [], 'Q': []}
for i in range(N):
    curve0['P'].append((float(i), 0.0, 5.0))
    curve0['L'].append((NAN, 0.0, 0.0) if SLOPES[i] is None else (10.0, SLOPES[i] / 0.1, 0.0))
    curve0['Q'].append((0.0, 0.0, 0.0))
    curve1['P'].append((10.0 * i, 0.0, 0.0))
    curve1['L'].append((10.0, 0.0, 2.0 * i - 4.0))
    curve1['Q'].append((0.5 * i, 0.0, 1.5))
curve1['P'][4] = (NAN, 1.0, 1.0)       # repaired to 2 P[3] - P[2]
curve1['Q'][6] = (NAN, 0.0, 0.0)       # repaired to 0
curve1['L'][7] = (0.0, 3.0, 0.0)       # no horizontal part: the largest float
MARKERS = [(0.0, 'ROUTE_PAVES'), (25.0, 'ROUTE_NORMAL'), (40.0, 'OTHER'), (41.0, 'ROUTE_PAVES')]


def write_file(path):
    body = chunk(81, struct.pack('<f', LENGTH))
    ids = {84: curve0['P'], 86: curve0['L'], 88: curve0['Q'],
           85: curve1['P'], 87: curve1['L'], 89: curve1['Q']}
    for cid in sorted(ids):
        body += chunk(cid, count(N) + b''.join(vec(v) for v in ids[cid]) + u32(LIST_END))
    markers = b''.join(chunk(224, struct.pack('<f', pos), name) for pos, name in MARKERS)
    body += chunk(96, count(len(MARKERS)) + markers + u32(LIST_END))
    with open(path, 'wb') as out:
        out.write(chunk(0, chunk(4, body), 'Mesh export v1.0'))


# ---------------------------------------------------------------- the model

def rounded(curve):
    return {k: [tuple(f32(c) for c in v) for v in vs] for k, vs in curve.items()}


def repair(c0, c1):
    for i in range(2, N):
        for c in (c0, c1):
            if math.isnan(c['P'][i][0]):
                c['P'][i] = tuple(f32(f32(2.0 * a) - b) for a, b in zip(c['P'][i - 1], c['P'][i - 2]))
            if math.isnan(c['L'][i][0]):
                c['L'][i] = c['L'][i - 1]
            if math.isnan(c['Q'][i][0]):
                c['Q'][i] = (0.0, 0.0, 0.0)


def slope_factor(g):
    if g >= f32(0.3):
        return 3.0
    if g >= f32(0.15):
        return f32(f32(g * f32(3.3333)) + 1.25)
    if g >= 0.0:
        return f32(f32(g * 10.0) + 1.0)
    if g > f32(-0.3):
        return f32(f32(g * 3.0) + 1.0)
    return f32(0.1)


def model():
    c0, c1 = rounded(curve0), rounded(curve1)
    repair(c0, c1)
    zones, used, current, pending = [], [0, 0], 0, 0
    for i in range(N):
        p = f32(f32(f32(i) * f32(LENGTH)) / f32(N))
        if pending < len(MARKERS) and f32(MARKERS[pending][0]) < p:
            current = 1 if MARKERS[pending][1] == 'ROUTE_PAVES' else 0
            pending += 1
        zones.append(current)
        used[current] = 1
    curvature = []
    for i in range(N):
        lx, _, lz = c1['L'][i]
        qx, _, qz = c1['Q'][i]
        s = f32(f32(lx * lx) + f32(lz * lz))
        if s == 0.0:
            curvature.append(FLT_MAX)
        else:
            num = f32(f32(f32(2.0 * qz) * lx) - f32(f32(2.0 * qx) * lz))
            curvature.append(f32(num / f32(s ** 1.5)))
    curvature.append(curvature[-1])
    effort = [0.0]
    for i in range(1, N - 1):
        g = f32(c0['L'][i][1] * SPU)
        effort.append(f32(effort[-1] + f32(SPACING * slope_factor(g))))
    g = f32(c0['L'][N - 2][1] * SPU)
    effort.append(f32(effort[-1] + f32(SPACING * slope_factor(g))))
    return c0, c1, zones, used, curvature, effort


def locate(x):
    if not x > 0.0:
        x = 0.0
    if x >= LENGTH:
        return N - 1, 0.0
    u = f32(f32(x) * SPU)
    i = min(int(u), N - 1)
    return i, f32(u - i)


def main():
    write_file(sys.argv[1])
    c0, c1, zones, used, curvature, effort = model()
    for i, z in enumerate(zones):
        print('zone %d %d' % (i, z))
    for z in (0, 1):
        print('used %d %d' % (z, used[z]))
    for i, v in enumerate(curvature):
        print('curvature %d %r' % (i, v))
    for i, v in enumerate(effort):
        print('effort %d %r' % (i, v))
    for i, v in enumerate([200.0, f32(LENGTH - 400.0)]):
        print('mark %d %r' % (i, v))
    for x in (-5.0, 0.0, 3.0, 12.5, 44.4, 65.0, 71.0, 79.9, 80.0, 120.0):
        i, t = locate(x)
        print('sample %r %r' % (x, f32(f32(f32(1.0 - t) * curvature[i]) + f32(t * curvature[i + 1]))))
        for cnum, c in ((0, c0), (1, c1)):
            p = tuple(f32(pc + f32(f32(lc + f32(qc * t)) * t)) for pc, lc, qc in zip(c['P'][i], c['L'][i], c['Q'][i]))
            print('point %r %d %r %r %r' % ((x, cnum) + p))
            d = tuple(f32(lc + f32(qc * f32(2.0 * t))) for lc, qc in zip(c['L'][i], c['Q'][i]))
            length = math.sqrt(sum(v * v for v in d))
            if length >= 0.0001:
                d = tuple(v / length for v in d)
            print('dir %r %d %r %r %r' % ((x, cnum) + d))


if __name__ == '__main__':
    main()
