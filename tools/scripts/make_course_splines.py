#!/usr/bin/env python3
"""Builds the sample race courses data/msh/hippo/splines/*.msh.

    make_course_splines.py [OUTPUT_FOLDER]

Each course is a scene file holding one spline section: two parallel curves
sampled every SPACING units of curve-1 length, as one quadratic piece per
sample (P, L, Q: the point at the start of the piece, the tangent scaled to
the piece and the rest that brings the piece to the next sample's point),
the curve length and two marks (the second is the finishing post).

The courses are stadium loops (two straights joined by two half circles)
run twice round. Curve 1 is the reference curve of the race world; curve 0
lies the track width away from it, towards the centre or away from it:

- rail on curve 1 (racecourse rail flag other than 1): curve 1 is the inner
  edge and the loop is run clockwise seen from above, so the bends' curvature
  is negative and a runner further out progresses less along curve 1;
- rail on curve 0 (racecourse rail flag 1): curve 1 is the outer edge, the
  loop is run anticlockwise and the bends' curvature is positive.

The loop is placed so that the finishing post falls four fifths of the way
along a straight. The courses of one racecourse share its world
(`zdtool race-content` lays turf and sand in hippo1) and lie apart there:
the sand course runs inside the turf one, 20 between their edges, so that
each course's ground, widened a metre each side, and its rails stand clear
of the other's. Everything is flat (y = 0). The same sources give the same
bytes; a test checks that the checked-in files are this script's output.
"""
import math
import os
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DEFAULT_OUT = os.path.join(ROOT, 'data', 'msh', 'hippo', 'splines')

LENGTH = 3200.0
SPACING = 5.0
FINISH = 3100.0
FIRST_MARK = 200.0

# name: (rail on curve 0, track width, straight length, inner bend radius)
COURSES = {
    'piste_gazon.msh': (True, 24.0, 420.0, 110.0),
    'piste_sable.msh': (True, 20.0, 300.0, 70.0),
    'piste_cendree.msh': (False, 22.0, 450.0, 120.0),
}


# ---------------------------------------------------------------- chunk file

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
    return u32(0xAAAAAAAA) + u32(size) + head + u32(0xBBBBBBBB) + body + u32(0xCCCCCCCC)


def count(n):
    return u32(0xDDDDDDDD) + u32(n)


END = u32(0xEEEEEEEE)


# ---------------------------------------------------------------- geometry

class Loop:
    """A stadium loop in the x-z plane, anticlockwise in (x, z) before the
    mirror: straight 1 along +x at z = -r, the bend round (s/2, 0), straight 2
    along -x at z = +r, the bend round (-s/2, 0). r is the radius of the
    reference curve; offset moves curve 0 along the outward normal."""

    def __init__(self, straight, radius, offset, mirror):
        self.s = straight
        self.r = radius
        self.offset = offset
        self.mirror = mirror
        self.arc = math.pi * radius
        self.perimeter = 2.0 * straight + 2.0 * self.arc

    def frame(self, u):
        """(point, tangent, outward normal, growth) at loop length u: growth
        is how much faster the offset curve runs than the reference one."""
        u %= self.perimeter
        s, r = self.s, self.r
        if u < s:
            p, t, n, g = (-s / 2 + u, -r), (1.0, 0.0), (0.0, -1.0), 1.0
        elif u < s + self.arc:
            a = -math.pi / 2 + (u - s) / r
            n = (math.cos(a), math.sin(a))
            p, t, g = (s / 2 + r * n[0], r * n[1]), (-n[1], n[0]), (r + self.offset) / r
        elif u < 2 * s + self.arc:
            p, t, n, g = (s / 2 - (u - s - self.arc), r), (-1.0, 0.0), (0.0, 1.0), 1.0
        else:
            a = math.pi / 2 + (u - 2 * s - self.arc) / r
            n = (math.cos(a), math.sin(a))
            p, t, g = (-s / 2 + r * n[0], r * n[1]), (-n[1], n[0]), (r + self.offset) / r
        if self.mirror:
            p, t, n = (p[0], -p[1]), (t[0], -t[1]), (n[0], -n[1])
        return p, t, n, g

    def curve(self, which, u):
        """(point, derivative) of curve 1 (the reference) or curve 0."""
        p, t, n, g = self.frame(u)
        if which == 1:
            return (p[0], 0.0, p[1]), (t[0], 0.0, t[1])
        d = self.offset
        return (p[0] + d * n[0], 0.0, p[1] + d * n[1]), (g * t[0], 0.0, g * t[1])


def pieces(loop, which, start, n):
    """P, L, Q of every sample of one curve."""
    ps, ls, qs = [], [], []
    for i in range(n):
        u = start + i * SPACING
        p, d = loop.curve(which, u)
        q_end, _ = loop.curve(which, u + SPACING)
        lin = tuple(c * SPACING for c in d)
        ps.append(p)
        ls.append(lin)
        qs.append(tuple(e - a - b for e, a, b in zip(q_end, p, lin)))
    return ps, ls, qs


def course_file(rail_on_curve0, width, straight, inner_radius):
    # Curve 1 is the inner edge when it carries the rail, else the outer one.
    radius = inner_radius + width if rail_on_curve0 else inner_radius
    offset = -width if rail_on_curve0 else width
    loop = Loop(straight, radius, offset, mirror=not rail_on_curve0)
    # The finishing post four fifths along straight 1.
    start = (0.8 * straight - FINISH) % loop.perimeter
    n = int(round(LENGTH / SPACING)) + 1
    curves = {0: pieces(loop, 0, start, n), 1: pieces(loop, 1, start, n)}

    def vectors(vs):
        return count(len(vs)) + b''.join(struct.pack('<3f', *v) for v in vs) + END

    body = chunk(81, struct.pack('<f', LENGTH))
    ids = {84: curves[0][0], 86: curves[0][1], 88: curves[0][2],
           85: curves[1][0], 87: curves[1][1], 89: curves[1][2]}
    for cid in sorted(ids):
        body += chunk(cid, vectors(ids[cid]))
    body += chunk(90, count(2) + struct.pack('<2f', FIRST_MARK, FINISH) + END)
    return chunk(0, chunk(4, body), 'Mesh export v1.0')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, params in sorted(COURSES.items()):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(course_file(*params))


if __name__ == '__main__':
    main()
