#!/usr/bin/env python3
"""Independent reference for the horse value cases of HorseValueTest.cpp.

Prints, for each case, the value the horse should get right after the shared
generator is seeded with the case's seed. The generator is the C runtime's
(s = s * 214013 + 2531011, draw = (s >> 16) & 0x7FFF); the one draw of the
value is a float fraction draw / 32767 spread over [1.0, 1.05] for a mare and
[0.95, 1.0] otherwise, in 32-bit float arithmetic.
"""
import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def first_draw(seed):
    s = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return (s >> 16) & 0x7FFF


def uniform(seed, a, b):
    frac = f32(first_draw(seed) / 32767.0)
    return f32(a + f32(frac * f32(b - a)))


# Price bands by row key 1..10: (Gallop_15, Gallop_5min, Trot_14, Trot_5min).
BANDS = {k: (1000 * k, 1500 * k, 800 * k, 1200 * k) for k in range(1, 11)}
GAIN_MAX = {1: 20000, 2: 50000, 3: 150000, 4: 500000, 5: 1000000}


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def value(h, seed):
    age = h['Age']
    if age == 0:
        return 0
    p, e, acc = h['PuissanceCarac'], h['Endurance'], h['Acceleration']
    m = max(0.0, f32((p + e + acc) / 3.0) - 30.0)
    k = min(int(1.0 + m / 12.0), 5)
    k = max(1, min(5, max(k, h['fkIDNiveauCourse'])))
    col = (0 if age < 5 else 1) if h['fkIDRace'] == 1 else (2 if age < 5 else 3)
    lo, hi = BANDS[2 * k - 1][col], BANDS[2 * k][col]
    mean6 = (p + h['PuissanceCaracInitiale'] + e + h['EnduranceInitiale'] + acc + h['AccelerationInitiale']) / 6.0
    pos = max(0.0, mean6 - (30.0 + 12.0 * (k - 1))) / (22.0 if k == 5 else 12.0)
    a = float(age)
    s = 0.00052 * (h['Discipline'] + 100.0 * trunc_div(h['Connaissance'] - 1, age) - 50.0 +
                   10.0 * h['Adaptabilite'] / a - 50.0 + 10.0 * h['Technique'] / a - 50.0 + h['Resistance'])
    n = h['NbrdeCourses']
    if n > 0:
        placed = float(sum(h[c] for c in ('NbrDeuxieme', 'NbrTroisieme', 'NbrQuatrieme', 'NbrCinquieme',
                                          'NbrSixieme')))
        s += 0.0007 * (100.0 * placed / n - 33.0) + 0.75 * h['NbrPremier'] / n
    else:
        s += -0.0231
    s += 0.0016 * h['Transmission']
    s += 0.02 * (h['EnduranceActuelle'] / e if e != 0 else 0.0)
    s += 0.015 * (1.0 - (h['Blessure'] / h['Resistance'] if h['Resistance'] != 0 else 0.0))
    s += 0.0001 * h['Forme']
    ref = float(GAIN_MAX.get(k, 0)) * a
    s += 0.5 * (h['Gains'] / ref if ref != 0 else 0.0)
    if h['Gains'] + 1 != 0:
        s += 0.13 * float(trunc_div(h['GainsAnnee'], h['Gains'] + 1))
    v0 = lo + int(0.5 * (float(hi) - lo) * (s + pos))
    r = uniform(seed, 1.0, 1.05) if h['fkIDSexe'] == 2 else uniform(seed, 0.95, 1.0)
    v = int(v0 * r)
    return trunc_div(v, 10) * 10


BASE = dict(Age=4, fkIDRace=1, fkIDSexe=1, fkIDNiveauCourse=1, PuissanceCarac=54.0,
            PuissanceCaracInitiale=50.0, Endurance=54.0, EnduranceInitiale=50.0, Acceleration=54.0,
            AccelerationInitiale=50.0, Resistance=60.0, Technique=20.0, Adaptabilite=18.0, Discipline=55.0,
            Connaissance=3, NbrdeCourses=0, NbrPremier=0, NbrDeuxieme=0, NbrTroisieme=0, NbrQuatrieme=0,
            NbrCinquieme=0, NbrSixieme=0, Transmission=50.0, EnduranceActuelle=40.0, Blessure=6.0,
            Forme=85.0, Gains=0, GainsAnnee=0)

CASES = [
    ('age 0', dict(Age=0), 11),
    ('class 3 no race', dict(), 11),
    ('mare trotter level 4 with races', dict(fkIDRace=2, fkIDSexe=2, Age=6, fkIDNiveauCourse=4,
                                             NbrdeCourses=10, NbrPremier=2, NbrDeuxieme=1, NbrTroisieme=3,
                                             NbrSixieme=1, Gains=300000, GainsAnnee=90000), 12),
    ('class 5 galloper', dict(Age=7, PuissanceCarac=80.0, Endurance=82.0, Acceleration=79.0,
                              PuissanceCaracInitiale=75.0, EnduranceInitiale=77.0, AccelerationInitiale=70.0,
                              Connaissance=9, Gains=800000, GainsAnnee=200000, NbrdeCourses=20, NbrPremier=8,
                              NbrDeuxieme=4), 13),
    ('young trotter with year gains above total', dict(fkIDRace=2, Age=3, PuissanceCarac=40.0, Endurance=35.0,
                                                      Acceleration=30.0, Gains=20000, GainsAnnee=50000), 14),
    ('no endurance, no resistance', dict(Endurance=0.0, Resistance=0.0, Age=5), 15),
]

if __name__ == '__main__':
    for name, changes, seed in CASES:
        h = dict(BASE)
        h.update(changes)
        print('%-45s seed %d -> %d' % (name, seed, value(h, seed)))
