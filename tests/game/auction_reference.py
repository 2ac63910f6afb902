#!/usr/bin/env python3
"""Independent reference for the opening of a horse's sale in AuctionsTest.cpp.

From a seed of the shared C-runtime generator, after the draws the horse's
value takes, prints the share of the value that makes the opening price and,
for each of the 19 computer bidders, the factor of the value that makes its
limit and its reaction time (32-bit float arithmetic, as the server draws
them).
"""
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class Crt:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def draw(self):
        self.s = (self.s * 214013 + 2531011) & 0xFFFFFFFF
        return (self.s >> 16) & 0x7FFF

    def uniform(self, a, b):
        a, b = f32(a), f32(b)
        frac = f32(self.draw() / 32767.0)
        return f32(a + f32(frac * f32(b - a)))

    def integer(self, a, b):
        return a + self.draw() % (abs(b - a) + 1)


# (upper bound of the draw c, band of the factor); c of 100 joins the last.
BANDS = [(15, None), (20, (0.65, 0.7)), (30, (0.7, 0.8)), (50, (0.8, 0.9)),
         (80, (0.9, 1.0)), (90, (1.0, 1.1)), (95, (1.1, 1.2)), (101, (1.2, 1.3))]


def factor(crt, c):
    for bound, band in BANDS:
        if c < bound:
            return f32(0.6) if band is None else crt.uniform(*band)
    raise AssertionError(c)


def opening(seed, skip):
    crt = Crt(seed)
    for _ in range(skip):
        crt.draw()
    share = crt.uniform(0.4, 0.6)
    bidders = []
    for _ in range(19):
        c = crt.integer(0, 100)
        f = factor(crt, c)
        bidders.append((c, f, crt.integer(1000, 5000)))
    return share, bidders


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 2024
    share, bidders = opening(seed, 1)
    print('share %.9gf' % share)
    for c, f, r in bidders:
        print('    {%.9gf, %d},  // c = %d' % (f, r, c))


if __name__ == '__main__':
    main()
