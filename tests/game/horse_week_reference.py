#!/usr/bin/env python3
"""Independent model of a player's horse's planned week (the activity's
effect on form, injury load, current endurance, resistance and the trained
characteristic). Prints the rows of the table in HorseConditionTest.cpp.

Every case: age A, discipline D, form F, injury load B, endurance E, current
endurance EA, resistance R, activity act, duration dur, training quality q,
building bonus b, hoof bonus h, natural environment env."""


def week(c):
    A, D, F, B, E, EA, R = c['A'], c['D'], c['F'], c['B'], c['E'], c['EA'], c['R']
    act, dur, q, b, h, env = c['act'], c['dur'], c['q'], c['b'], c['h'], c.get('env', 1)
    F0 = F
    char = c.get('char')  # value of the trained characteristic
    kf, kb, g, trains, balanced = 1.0, 1.0, 1.0, False, False
    work = False
    f = 1 - q - b
    G = b + q + 1
    if act in (11, 20):
        B -= (0.5 * dur + 0.05 * D + 6) * G * env
        F -= (4 / (dur + 1) + 1 - 0.01 * D) ** 1.8 * f
        EA = EA * (1 - 0.1 * f) + max(5 - dur, 0) * f
    elif act == 12:
        F += (dur + 2 + 0.01 * D) ** 1.7 * G
        B += (1 - 0.01 * D) ** 1.15 * (f - h)
        EA += (E - EA) * 0.3
    elif act == 13:
        x = 1 + 0.01 * D
        F += x ** 3 * G
        B -= (x ** 2 + 1) * G
        EA -= dur / (0.01 * D + 0.5)
    elif 1 <= act <= 9:
        kf, kb, work = 0.15, 0.2, True
    elif act == 10:
        kf, work = 5.5, True
        EA += (E - EA) * 0.2
        R -= max(7 - A, 0) * 0.1
    elif act == 14:
        g, kf, kb, trains, balanced, work = 0.7, 0.25, 0.4, True, True, True
        R -= max(7 - A, 0) * f * 0.1
    elif act == 15:
        g, kf, kb, trains, balanced, work = 0.7, 0.35, 0.3, True, True, True
    elif act == 16:
        g, kf, kb, trains, balanced, work = 0.9, 0.3, 0.25, True, True, True
    elif act == 17:
        g, kf, kb, trains, work = 4.0, 0.25, 0.25, True, True
    elif act == 18:
        g, kf, kb, trains, work = 5.0, 0.2, 0.25, True, True
    if work:
        F -= ((100 - D) * 0.05 + 2) ** 1.1 * kf * f
        B += ((100 - F0) * 0.05 + 3) ** 1.3 * (f - h) * kb
        if trains:
            t = (1.5 / A + 0.25) * g * G * D * 0.01
            if balanced and c.get('unbalanced'):
                t = 0
            char = min(char + t, 99)
            EA += (E - EA) * G * 0.1
    clamp = lambda v: min(max(v, 1), 99)
    return clamp(F), clamp(B), EA, R, char


BASE = dict(A=4, D=50, F=60, B=30, E=70, EA=50, R=40, dur=1, q=0.5, b=0.0, h=0.0)
CASES = [
    ('rest', dict(act=11)),
    ('rest, third week, natural place', dict(act=11, dur=3, env=2)),
    ('injured rests', dict(act=20)),
    ('rest with boxes and paddock', dict(act=11, b=0.3)),
    ('return to form', dict(act=12)),
    ('return to form, freshly shod', dict(act=12, h=0.2)),
    ('maintenance canter', dict(act=13, dur=2)),
    ('maintenance canter, lad and owner', dict(act=13, q=0.5 + 66 * 1.1 / 333 + 0.1)),
    ('education', dict(act=5)),
    ('racing week', dict(act=10, A=3)),
    ('speed canter', dict(act=14, A=3, char=50)),
    ('endurance canter', dict(act=15, char=70)),
    ('acceleration canter', dict(act=16, char=45)),
    ('behaviour work', dict(act=17, char=30)),
    ('technique work', dict(act=18, char=98.9)),
    ('unknown activity', dict(act=0)),
]

for name, extra in CASES:
    c = dict(BASE, **extra)
    F, B, EA, R, char = week(c)
    fmt = lambda v: '%.5f' % v
    print('{"%s", %d, %d, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s},' % (
        name, c['act'], c['A'], fmt(c['q']), fmt(c['b']), fmt(c.get('h', 0)), str(c['dur']),
        fmt(c.get('char') or 0), fmt(F), fmt(B), fmt(EA), fmt(R), fmt(char or 0)))
