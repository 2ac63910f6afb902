#!/usr/bin/env python3
"""Peers of a hosted network game that try to stall the host or keep its
players out, written from the wire format alone (see hostile_peer.py), and
that measure what it costs the host:

    greedy_peer.py blocks  PORT PASSWORD HOST_LOG
    greedy_peer.py sockets PORT PASSWORD HOST_LOG
    greedy_peer.py entries PORT PASSWORD HOST_LOG

A probe player, logged in, asks the host for an entry in a race that does
not exist every 50 ms; the longest time without an answer while an attack
lasts is the host's longest frame then ("gap MS"). The growth of the host's
log file over the attack is "log BYTES".

blocks: one connection from 127.0.0.2, no login, sends a compressed block of
messages of 17 untyped values, then one of "Timer" messages, then one of
empty messages ("block NAME: gap MS, log BYTES, closed|open").
sockets: 20 connections from 127.0.0.2 that never log in, each opened again
as soon as the host closes it, while a player from 127.0.0.1 tries to log in
once a second ("honest: accepted at try N" or "honest: no try of N
accepted", then "sockets: gap MS, log BYTES", the gap measured over the
first 4 s, before any login).
entries: a logged-in player enters race 1, then asks 300 times at once for
an entry in race 2 ("entries: gap MS, syncs N"); then, the host's race
under way, he never opens his race view and sends 2000 orders ("orders:
sent N", "race done" once the host says so).
Each mode prints "done" at the end.
"""
import os
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_peer import Peer, login, message, wait_for_line  # noqa: E402

ATTACKER = '127.0.0.2'


class Probe(threading.Thread):
    """A logged-in player who asks for an answer every 50 ms and keeps the
    times of the answers and of the database syncs that reach him."""

    def __init__(self, port, password):
        super().__init__(daemon=True)
        self.answer, self.peer = login(port, 'Probe', 'probe-own', password)
        self.answers, self.syncs = [], []
        self.running = True

    def run(self):
        due = 0.0
        while self.running and not self.peer.closed:
            if time.time() >= due:
                self.peer.send(message('EnterHorse', 99))
                due = time.time() + 0.05
            m = self.peer.next(0.02)
            if m is None:
                continue
            if m[0] == 'EntryAnswer':
                self.answers.append(time.time())
            elif m[0] == 'Database_Sync':
                self.syncs.append(time.time())

    def gap(self, start, end):
        """The longest time in [start, end] without an answer, in ms."""
        times = [start] + [t for t in list(self.answers) if start < t < end] + [end]
        return int(1000 * max(b - a for a, b in zip(times, times[1:])))

    def settled(self, start, least):
        """Waits until least seconds after start have passed and the host
        answers again (at most 300 s); returns the end time."""
        while time.time() < start + 300:
            now = time.time()
            if now >= start + least and self.answers and now - self.answers[-1] < 0.3:
                return now
            time.sleep(0.05)
        return time.time()


def log_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def block(content):
    packed = zlib.compress(content, 9)
    return struct.pack('<HII', 0xFFFF, len(packed) + 10, len(content)) + packed


def untyped():
    """A message of 17 untyped values."""
    return struct.pack('<H', 2 + 17 * 5) + b'\x00\x00\x00\x00\x00' * 17


def attack_blocks(port, probe, host_log, out):
    content = 2 << 20
    for name, record in (('untyped', untyped()), ('timer', message('Timer', 1)), ('empty', struct.pack('<H', 2))):
        size, start = log_size(host_log), time.time()
        attacker = Peer(port, ATTACKER)
        attacker.send(block(record * (content // len(record))))
        closed = attacker.closed_within(10)
        end = probe.settled(start, 3)
        out.write('block %s: gap %d, log %d, %s\n' % (name, probe.gap(start, end), log_size(host_log) - size,
                                                      'closed' if closed else 'open'))
        out.flush()
        attacker.close()


def attack_sockets(port, password, probe, host_log, out):
    size, start = log_size(host_log), time.time()
    stop = threading.Event()

    def hold():
        # One connection at a time, opened again as soon as it closes.
        while not stop.is_set():
            try:
                p = Peer(port, ATTACKER)
            except OSError:
                time.sleep(0.01)
                continue
            while not stop.is_set() and not p.closed_within(0.2):
                pass
            p.close()

    holders = [threading.Thread(target=hold, daemon=True) for _ in range(20)]
    for h in holders:
        h.start()
    # The host's frames while the sockets come and go (a login, which sends
    # the player the whole game, is not measured).
    time.sleep(4)
    gap = probe.gap(start, time.time())
    tries, accepted = 0, False
    while tries < 10 and not accepted:
        tries += 1
        answer, p = login(port, 'Honest', 'honest-own', password)
        accepted = answer == 'accepted'
        p.close()
        if not accepted:
            time.sleep(1)
    if accepted:
        out.write('honest: accepted at try %d\n' % tries)
    else:
        out.write('honest: no try of %d accepted\n' % tries)
    stop.set()
    for h in holders:
        h.join(5)
    out.write('sockets: gap %d, log %d\n' % (gap, log_size(host_log) - size))


def attack_entries(port, password, probe, greedy, host_log, out):
    greedy.send(message('EnterHorse', 1))
    answer = greedy.wait_for('EntryAnswer', 30)
    out.write('entry in race 1: %s\n' % ('no answer' if answer is None else 'accepted' if answer[2] else
                                         'refused: ' + answer[3]))
    start = time.time()
    greedy.send(*[message('EnterHorse', 2) for _ in range(300)])
    end = probe.settled(start, 5)
    syncs = len([t for t in probe.syncs if t >= start])
    out.write('entries: gap %d, syncs %d\n' % (probe.gap(start, end), syncs))
    out.flush()

    # The host's race: he never opens his race view, and urges his runner
    # on all the same.
    if greedy.wait_for('StartRaceClient', 120) is None:
        out.write('the race never started\n')
        return
    orders = [message('RaceOrder', 38)] * 100
    for _ in range(20):
        greedy.send(*orders)
        time.sleep(0.05)
    out.write('orders: sent 2000\n')
    out.flush()
    if greedy.wait_for('RaceDone', 240) is None:
        out.write('no race done\n')
        return
    out.write('race done\n')
    # Orders sent as the race ended arrive after it: late, not refused. More
    # of them than a peer may have refused do not close his connection; the
    # host still answers his entry.
    greedy.send(*[message('RaceOrder', 38)] * 100)
    greedy.send(message('EnterHorse', 1))
    answer = greedy.wait_for('EntryAnswer', 30)
    out.write('late orders: %s\n' % ('closed' if greedy.closed else 'no answer' if answer is None else 'answered'))


def main():
    mode, port, password, host_log = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    out = sys.stdout
    if not wait_for_line(host_log, 'Zandrel: hosting on port', 240):
        out.write('the host never hosted\n')
        return 1
    greedy = None
    if mode == 'entries':
        # The greedy player logs in first: he plays the second player, whose
        # stable has a horse for the first race.
        if not wait_for_line(host_log, 'Zandrel: treasury at the meeting', 120):
            out.write('the host never made the meeting\n')
            return 1
        answer, greedy = login(port, 'Greedy', 'greedy-own', password)
        out.write('greedy: %s\n' % answer)
    probe = Probe(port, password)
    out.write('probe: %s\n' % probe.answer)
    if probe.answer != 'accepted':
        return 1
    probe.start()
    time.sleep(1)
    if mode == 'blocks':
        attack_blocks(port, probe, host_log, out)
    elif mode == 'sockets':
        attack_sockets(port, password, probe, host_log, out)
    else:
        attack_entries(port, password, probe, greedy, host_log, out)
    probe.running = False
    probe.join(5)
    out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
