#!/usr/bin/env python3
"""Independent reference for PhysicsReferenceTest.cpp: a player's runner on
a straight, alone, no wind, riding to a target speed, integrated in steps of
0.02 s from its description (the power model and the step's order):

  target t (capped at the top speed) -> effort for the power of speed 2d + t
  (d = t - speed, plus 0.5 when above 0.03) -> drive from the effort ->
  energy cost drive x speed x dt / fatigue (x the type's factor) ->
  acceleration (drive - drags) / mass (3 x mass more when braking) ->
  speed, distance.

Every operation is rounded to 32-bit floats. Prints, for each case, the
state after the listed steps: speed, distance, energy, effort, drive.
"""
import struct


def f(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


DT = f(0.02)
DRIVE_CAP = 500000.0


class Runner:
    def __init__(self, mass, power, accel, energy, fatigue, exposure, top, cost_factor, distance):
        self.mass = f(mass)
        self.power_base = f(f(f(power) * 200.0) + 1000.0)
        self.top_factor = f(1.0 + f(float(int(power)) * f(0.000666667)))
        self.accel = f(accel)
        self.energy = f(energy)
        self.fatigue = f(fatigue)
        # A player's exposure is halfway to full.
        self.exposure = f(f(f(exposure) + 1.0) * 0.5)
        self.top = f(top)
        self.cost_factor = f(cost_factor)
        self.speed = 0.0
        self.distance = f(distance)
        self.effort = 0.0
        self.drive = 0.0

    def max_power(self):
        a = f(1.0 - f(self.speed * f(0.0555556)))
        b = f(f(self.accel * 1.5) + 50.0)
        return f(f(f(f(a * b) * f(0.01)) + 1.0) * self.power_base)

    def air(self, v):
        return f(f(f(f(f(self.exposure * f(0.7)) + f(0.3)) * v) * v) * 0.5)

    def base(self, v):
        return f(f(f(f(0.05) * v) * v) * v)

    def total(self, v, a):
        p = f(f(f(0.0 + self.air(v)) + self.base(v)) + f(a * self.mass))
        return p if p > 0.0 else 0.0

    def set_effort_for_power(self, p):
        m = min(f(self.max_power() / max(f(0.05), self.speed)), DRIVE_CAP)
        e = f(p / m)
        self.effort = min(e, 1.0) if (m > 0.0 and e > 0.0) else 0.0

    def step(self, target):
        t = target
        top = f(self.top * self.top_factor)
        if min(top, t) >= 0.0:
            t = min(t, top)
        if t != 0.0:
            d = f(t - self.speed)
            if d > f(0.03):
                d = f(d + 0.5)
            self.set_effort_for_power(self.total(f(f(2.0 * d) + t), 0.0))
        drive = min(f(f(self.max_power() * self.effort) / max(f(0.05), self.speed)), DRIVE_CAP)
        self.drive = drive if drive > 0.0 else 0.0
        if self.energy > 0.0:
            cost = f(f(f(f(self.drive * self.speed) * DT) / self.fatigue) * self.cost_factor)
            cost = min(cost, self.energy)
            self.energy = f(self.energy - cost)
        force = f(f(f(self.drive - self.air(self.speed)) - 0.0) - self.base(self.speed))
        if force < 0.0:
            force = f(force - f(3.0 * self.mass))
        acc = f(force / self.mass)
        self.speed = max(0.0, f(self.speed + f(DT * acc)))
        self.distance = f(self.distance + f(DT * self.speed))


# Fatigue: bonus 0.05, heaviness 40 against 55, preferred place 2 in the
# lead (group 0), alone (rank 0 of 1), a player leading.
FATIGUE = f(f(f(f(f(f(1.0 - f(0.05 * 0.5)) - f(15.0 * f(0.00025))) - f(2.0 * f(0.0041667))) - f(0.1)) - f(0.03)))

CASES = [
    # name, type cost factor, top speed, target
    ('gallop', 1.0, 19.0, 17.0),
    ('trot ridden', 1.25, 16.1, 13.5),
]
STEPS = [1, 2, 10, 50, 100, 250, 500]


def main():
    print('fatigue %.9g' % FATIGUE)
    for name, factor, top, target in CASES:
        r = Runner(455.0, 52.0, 50.0, 700000.0, FATIGUE, 1.0, top, factor, 1300.0)
        print(name)
        for n in range(1, STEPS[-1] + 1):
            r.step(f(target))
            if n in STEPS:
                print('  {%d, %.9g, %.9g, %.9g, %.9g, %.9g},' % (n, r.speed, r.distance, r.energy, r.effort, r.drive))


if __name__ == '__main__':
    main()
