#!/usr/bin/env python3
"""Watched races of the player's own horse, many at once: each trial is a
replay of a new career (the first eight horses of the market bought, the
weeks ended up to the meeting, the first of his horses that may run entered
in the race and the race watched at the fast speed) played by the real game
on the sample data, so the race world and the sample game's rider are the
ones the player meets. The results screen's log line gives his place and
time and the others' times.

  ride_trials.py [--game build/bin/GameZD] [--data data] [--jobs 3]
                 [--riding none,simple,late,reckless] [--trials W:R,W:R,...]
                 [--plan GO,UPS,WHIP_GAP] [--keep DIR] [--replay-out DIR]

Each trial is named W:R, the week of the meeting (the number of weeks ended
from the new game) and the race's row in it, and is ridden each of the
ways --riding names (all four unless told):
  none      no order: his jockey rides;
  simple    what the README's How to play tells the player: no order until
            the race line shows the last GO metres, then Up UPS times and,
            on a galloper, the whip every WHIP_GAP seconds of race time to
            the post (--plan, 600 m, 0 and 5 s unless told: the jockey
            rides and the player gives the whip; with Ups the player takes
            the reins);
  late      the README's advice for taking the reins late: over hurdles
            Up four times at 600 m to go, on the flat Up six times at
            400 m to go, each with the whip every five seconds to the
            post; a trotter is left to his driver (no order);
  reckless  Up ten times (the fastest pace he may ask) at the off.
The frames of an order are set from the same trial ridden with no orders
(his time there gives the race time at which he reaches that point).

The table printed has one row a trial and riding: the riding, the race kind,
the trial, the field size (his horse counted), his horse's rank by the odds
(1 the favourite), his place and time, the others' slowest and median times
(runners that broke their gait left out), his time over the slowest and his
horse; then, per riding, the mean place, the field's
median place, the wins and the worst ratio to the slowest, and the mean
place and the field's median place in each kind of race.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DATA = ['Database', 'scripts', 'game', 'fonts', 'menus', 'msh', 'Textures', 'Sounds', 'null.tga']

# Virtual-key numbers.
K_ENTER, K_ESC, K_SPACE, K_UP, K_DOWN = 13, 27, 32, 38, 40
K_B, K_E, K_F, K_H, K_J, K_M, K_N, K_Q, K_R, K_W, K_Y = 66, 69, 70, 72, 74, 77, 78, 81, 82, 87, 89

# The hurdles (week 2), flat (week 4) and harness trot (weeks 1 and 3)
# meetings of the sample game's first weeks; the trot races left out are
# those none of his horses is of the age for.
DEFAULT_TRIALS = ([(2, r) for r in range(1, 8)] + [(4, r) for r in range(1, 8)] +
                  [(w, r) for w in (1, 3) for r in (1, 3, 5, 6, 7)])

# The market's adverts bought (0 the first): two trotters and six gallopers
# of the field's price.
BOUGHT = [0, 2, 10, 11, 12, 13, 14, 15]

# Race time a frame at the fast speed: 20 ms a frame, eight times faster.
RACE_SECONDS_A_FRAME = 0.16
SLOW_FRAMES = 5  # frames at the normal speed, from the start to F
JUMP_FRAMES = 1800  # frames of the race the jump order is given in, every ten
QUIT_FRAME = 2300  # the frame the replays written out quit at


class Replay:
    def __init__(self):
        self.events = []
        self.frame = 5

    def key(self, code, gap=3, at=None):
        frame = self.frame if at is None else at
        self.events.append((frame, 'keydown', code))
        self.events.append((frame + 1, 'keyup', code))
        if at is None:
            self.frame += gap

    def text(self):
        return ''.join('%d %s %d\n' % e for e in sorted(self.events, key=lambda e: e[0]))


def make_replay(week, race, hurdles, orders, quit_at=None):
    """The keys of a trial up to the race's end; orders maps race seconds
    to a list of keys."""
    r = Replay()
    r.key(K_N)
    r.frame = 8
    r.key(K_H)
    at = 0
    for advert in BOUGHT:
        while at < advert:
            r.key(K_DOWN)
            at += 1
        r.key(K_B)
        r.key(K_Y)
    r.key(K_ESC, 5)
    for _ in range(week):
        r.key(K_W, 20)
    r.key(K_M, 5)
    for _ in range(race - 1):
        r.key(K_DOWN)
    r.key(K_E, 5)
    start = r.frame
    r.key(K_R, 5)
    r.key(K_F, 5)
    fast = start + SLOW_FRAMES
    taken = set()
    for seconds, keys in sorted(orders.items()):
        frame = fast + max(1, int(seconds / RACE_SECONDS_A_FRAME))
        for code in keys:
            while frame in taken or frame + 1 in taken or frame - 1 in taken:
                frame += 1
            r.key(code, at=frame)
            taken.add(frame)
    if hurdles:
        frame = fast + 5
        while frame < fast + JUMP_FRAMES:
            if frame not in taken and frame + 1 not in taken and frame - 1 not in taken:
                r.key(K_J, at=frame)
                taken.add(frame)
            frame += 10
    if quit_at is not None:
        # The results read, back at the stable, the main menu, and the game
        # left without saving.
        r.frame = max(r.frame, quit_at)
        for code in (K_ENTER, K_ESC, K_Q, K_Y):
            r.key(code, 10)
    return r.text()


ENTERS = re.compile(r'Zandrel: player 1 enters (.*) as number')
RUNNER = re.compile(r'^  [ >] \d+\. (.*?)  ([\d.]+)  ')
FIELD = re.compile(r'Zandrel: his runner placed (\d+) of (\d+) in ([\d.]+) s; the others in([\d. ]*) s')
MEETING = re.compile(r'^    (\d+) m, [a-z]+, ([a-z ]+), group')


def run_trial(game, data, week, race, hurdles, orders, keep):
    folder = tempfile.mkdtemp(prefix='ride_', dir=keep)
    try:
        for name in DATA:
            src = os.path.join(data, name)
            dst = os.path.join(folder, name)
            if os.path.isdir(src):
                shutil.copytree(src, dst)
            else:
                shutil.copy(src, dst)
        with open(os.path.join(folder, 'r.txt'), 'w') as f:
            f.write(make_replay(week, race, hurdles, orders))
        env = dict(os.environ, SDL_VIDEODRIVER='offscreen', LP_NUM_THREADS='1')
        proc = subprocess.Popen([game, '--replay', 'r.txt', '--seconds', '600'], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                errors='replace', start_new_session=True)
        result = {'kind': None, 'length': None}
        last = ''
        entered = None
        odds = []
        for line in proc.stdout:
            m = ENTERS.search(line)
            if m:
                entered = m.group(1)
            m = RUNNER.match(line)
            if m and entered is not None and result.get('class') is None:
                odds.append((float(m.group(2)), m.group(1)))
            elif odds and result.get('class') is None:
                ranked = [name for _, name in sorted(odds)]
                result['class'] = ranked.index(entered) + 1 if entered in ranked else 0
                result['horse'] = entered
            m = MEETING.match(line)
            if m and result['kind'] is None and 'Race %d:' % race in last:
                result['length'], result['kind'] = int(m.group(1)), m.group(2)
            last = line
            m = FIELD.search(line)
            if m:
                result['place'] = int(m.group(1))
                result['field'] = int(m.group(2))
                result['time'] = float(m.group(3))
                result['others'] = [float(t) for t in m.group(4).split()]
                break
        if 'place' not in result:
            print('trial %d:%d gave no result (log in %s)' % (week, race, folder), file=sys.stderr)
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
        proc.wait()
        return result
    finally:
        if keep is None:
            shutil.rmtree(folder, ignore_errors=True)


def simple_orders(plan, his_time, length, trot):
    """The simple riding: no order until GO metres are left, then Up UPS
    times and, in a galloping race, the whip every WHIP_GAP seconds (a
    trotter given the whip breaks his gait; a gap of 0 gives no whip)."""
    go, ups, whip_gap = plan
    at = his_time * max(0.0, (length - go)) / length
    orders = {at: [K_UP] * ups}
    t = at + 0.5
    while not trot and whip_gap > 0 and t < his_time:
        orders.setdefault(t, []).append(K_SPACE)
        t += whip_gap
    return orders


# The ridings besides none, each a plan of simple_orders (the simple one's
# is --plan), or a plan for each kind of race (a kind it names not: no
# order).
RIDINGS = {'simple': None,
           'late': {'hurdles': (600.0, 4, 5.0), 'flat': (400.0, 6, 5.0)},
           'reckless': (1.0e9, 10, 0.0)}


def plan_of(riding_plan, kind, plan):
    """The plan a riding follows in a race of the kind given, None for no
    order."""
    if riding_plan is None:
        return plan
    if isinstance(riding_plan, dict):
        return riding_plan.get(kind)
    return riding_plan


def summary_row(riding, week, race, res):
    others = [t for t in res['others'] if t < 1199.0]
    slowest = max(others)
    median = statistics.median(others)
    return ('%-6s %-13s %2d:%d  %2d  %2d  %2d  %6.1f  %6.1f  %6.1f  %5.3f  %s' %
            (riding, res['kind'], week, race, res['field'], res.get('class', 0), res['place'], res['time'],
             slowest, median, res['time'] / slowest, res.get('horse', '?')))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--game', default=os.path.join(ROOT, 'build', 'bin', 'GameZD'))
    parser.add_argument('--data', default=os.path.join(ROOT, 'data'), help='the sample data played')
    parser.add_argument('--jobs', type=int, default=3)
    parser.add_argument('--riding', default='none,simple,late,reckless',
                        help='the ridings, among none, simple, late and reckless')
    parser.add_argument('--trials', default='')
    parser.add_argument('--plan', default='600,0,5', help='GO metres, UPS, WHIP_GAP seconds')
    parser.add_argument('--keep', default=None, help='keeps each trial\'s game folder in DIR')
    parser.add_argument('--replay-out', default=None, help='writes each trial\'s replay, with the quit, into DIR')
    args = parser.parse_args()
    trials = DEFAULT_TRIALS
    if args.trials:
        trials = [tuple(int(x) for x in t.split(':')) for t in args.trials.split(',')]
    plan = [float(x) for x in args.plan.split(',')]
    plan[1] = int(plan[1])
    hurdle_weeks = {2}
    ridings = args.riding.split(',')
    for riding in ridings:
        if riding != 'none' and riding not in RIDINGS:
            parser.error('no riding %s' % riding)

    rows = {riding: [] for riding in ['none'] + list(RIDINGS) if riding in ridings}

    def write_replay(week, race, riding, orders):
        if not args.replay_out:
            return
        name = os.path.join(args.replay_out, 'trial_%d_%d_%s.txt' % (week, race, riding))
        with open(name, 'w') as f:
            f.write('# Trial %d:%d of tools/scripts/ride_trials.py, ridden %s.\n'
                    '# frame message values; keys are virtual-key numbers.\n' % (week, race, riding))
            f.write(make_replay(week, race, week in hurdle_weeks, orders, QUIT_FRAME))

    def trial(week, race):
        out = []
        plain = run_trial(args.game, args.data, week, race, week in hurdle_weeks, {}, args.keep)
        write_replay(week, race, 'none', {})
        if 'place' not in plain:
            return out
        if 'none' in ridings:
            out.append(('none', week, race, plain))
        for riding, riding_plan in RIDINGS.items():
            if riding not in ridings:
                continue
            kind_plan = plan_of(riding_plan, plain['kind'], plan)
            if kind_plan is None:
                orders, ridden = {}, dict(plain)
            else:
                orders = simple_orders(kind_plan, plain['time'], plain['length'], 'trot' in plain['kind'])
                ridden = run_trial(args.game, args.data, week, race, week in hurdle_weeks, orders, args.keep)
            write_replay(week, race, riding, orders)
            if 'place' in ridden:
                ridden['kind'] = plain['kind']
                out.append((riding, week, race, ridden))
        return out

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for done in pool.map(lambda t: trial(*t), trials):
            for riding, week, race, res in done:
                print(summary_row(riding, week, race, res), flush=True)
                rows[riding].append(res)
    for riding, res in rows.items():
        if not res:
            continue
        places = [r['place'] for r in res]
        medians = [(r['field'] + 1) / 2.0 for r in res]
        ratios = [r['time'] / max(t for t in r['others'] if t < 1199.0) for r in res]
        print('%s: %d races, mean place %.2f against the field\'s median %.2f, %d wins, '
              'worst time/slowest %.3f, within 2%% in %d' %
              (riding, len(res), statistics.mean(places), statistics.mean(medians),
               sum(1 for p in places if p == 1), max(ratios), sum(1 for x in ratios if x <= 1.02)))
        kinds = sorted(set(r['kind'] for r in res))
        print('  by kind: ' + ', '.join('%s %.2f (median %.2f, %d races)' % (
            kind, statistics.mean(r['place'] for r in res if r['kind'] == kind),
            statistics.mean((r['field'] + 1) / 2.0 for r in res if r['kind'] == kind),
            sum(1 for r in res if r['kind'] == kind)) for kind in kinds))
    return 0


if __name__ == '__main__':
    sys.exit(main())
