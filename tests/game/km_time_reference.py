#!/usr/bin/env python3
"""Independent reference for the time-per-kilometre cases of GeneratorsTest.cpp.

For each case: the horse's power, acceleration, technique, current endurance
and knowledge, the race type and the seed of the shared C-runtime generator;
prints the time (32-bit float arithmetic, as the server computes it) and the
whole number an int record column keeps.
"""
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def first_draw(seed):
    s = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return (s >> 16) & 0x7FFF


BOUNDS = {1: (55.0, 77.0), 2: (65.0, 87.0), 3: (74.0, 96.0), 4: (69.0, 91.0)}


def km_time(power, accel, tech, endur, knowledge, race_type, seed):
    lo, hi = BOUNDS.get(race_type, (80.0, 120.0))
    form = f32(f32(2.0 * f32(power + accel)) + tech)
    form = f32(f32(f32(form + endur) / 6.0) * f32(0.01))
    chance = f32(f32(first_draw(seed) / 32767.0) - 0.5)
    t = f32(lo + f32(f32(1.0 - form) * f32(hi - lo)))
    t = f32(t + chance)
    t = f32(t + f32(knowledge / 9.0))
    t = f32(t - 0.5)
    return f32(1000.0 * t)


CASES = [
    (60.0, 55.0, 30.0, 58.0, 4, 1, 21),
    (60.0, 55.0, 30.0, 58.0, 4, 2, 21),
    (45.5, 50.25, 12.0, 40.0, 0, 3, 22),
    (80.0, 78.0, 60.0, 75.0, 9, 4, 23),
    (50.0, 50.0, 50.0, 50.0, 5, 7, 24),
]

if __name__ == '__main__':
    for c in CASES:
        t = km_time(*c)
        print('%r -> %r (kept %d)' % (c, t, int(t)))
