#!/usr/bin/env python3
"""Hostile crowds at a hosted game's logins, written from the wire format
alone (see hostile_peer.py, whose connections it uses):

    hostile_crowd.py PORT GAME_PASSWORD

Against a host with that game password and no joiner yet; every machine
speaks from a loopback address of its own (127.0.0.N), so the host's limits
of one address are met as they would be. It prints one line per finding
("name: what happened") and "done" at the end:

- "baseline": how long an honest newcomer's first login takes, alone.
- One address makes only a few new players: six first logins from one
  address one after the other, three at once from another, then a
  newcomer from a third ("one address makes", "at once", "a newcomer from
  elsewhere").
- Wrong passwords for a player keep nobody out: while wrong passwords for
  Alice are checked (from one address, then from three), Alice logs in
  with hers from her own address ("alice during the guesses ..."); the
  an address that guesses runs out of its own tries ("guesser tries"),
  Alice's does not ("alice again").
- Checks of closed connections are dropped: 48 wrong logins from 8
  addresses, each connection closed at once, then an honest player ("zoe
  after the closed logins: accepted after N ms").
- Two first logins of one new login at once: the first makes the player,
  the second is checked against his password ("first logins of yan").
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import login_session  # noqa: E402
from hostile_peer import Peer, answer_of, login, message  # noqa: E402


def main():
    session = login_session.start(sys.argv)
    if session is None:
        return 1
    port, game, report, out = session.port, session.game, session.report, session.out
    timed_login = session.timed_login

    # An honest newcomer alone: the time of one first login's hash (once the
    # host answers at all: its first frames after it opened its port are
    # slow ones).
    answer, p = login(port, '', 'x', '127.0.0.2')
    p.close()
    answer, p, baseline = timed_login('Alice', 'alice-pw', '127.0.0.2')
    report('alice first', answer)
    p.close()
    report('baseline', '%d ms' % baseline)
    time.sleep(0.5)

    # One address makes only a few new players: six first logins from one
    # address, one after the other, then three at once from another; a
    # newcomer from a third address still finds a place.
    made = []
    for i in range(6):
        answer, p, _ = timed_login('Nina%d' % i, 'nina-pw', '127.0.0.60')
        made.append(answer)
        p.close()
    report('one address makes', ', '.join(made))
    together = []
    for i in range(3):
        p = Peer(port, '127.0.0.61')
        p.send(message('PlayerLogin', 'Omar%d' % i, 'omar-pw', game))
        together.append(p)
    answers = sorted(answer_of(p, 300) for p in together)
    report('at once', ', '.join(answers))
    for p in together:
        p.close()
    answer, p, _ = timed_login('Zoe', 'zoe-pw', '127.0.0.62')
    report('a newcomer from elsewhere', answer)
    p.close()
    time.sleep(0.5)

    # Wrong passwords for Alice from one address, and Alice with hers while
    # they are checked; then from three addresses at once.
    for rounds, each, label in ((('127.0.0.30',), 2, 'one address'),
                                (('127.0.0.31', '127.0.0.32', '127.0.0.33'), 1, 'three addresses')):
        guesses = []
        for source in rounds:
            for i in range(each):
                g = Peer(port, source)
                g.send(message('PlayerLogin', 'Alice', 'guess%d' % i, game))
                guesses.append(g)
        time.sleep(0.05)
        answer, alice, took = timed_login('alice', 'alice-pw', '127.0.0.3')
        report('alice during the guesses from %s' % label, '%s after %d ms' % (answer, took))
        answers = [answer_of(g, 300) for g in guesses]
        report('guesses from %s' % label, '%d of %d refused 5' % (answers.count('refused 5'), len(answers)))
        for g in guesses:
            g.close()
        alice.close()
        time.sleep(0.5)
    # Another address spends all its tries (wrong game passwords, refused
    # before any check); Alice's own address spent none on anyone's
    # refusals: her login from it is accepted right after.
    tries = []
    for i in range(7):
        answer, p = login(port, 'Alice', 'alice-pw', game + 'x', '127.0.0.34')
        tries.append(answer)
        p.close()
    report('guesser tries', ', '.join(tries))
    answer, p, took = timed_login('Alice', 'alice-pw', '127.0.0.3')
    report('alice again', answer)
    p.close()
    time.sleep(0.5)

    # 48 wrong logins from 8 addresses, each connection closed as soon as
    # its login is sent (three at once from an address, twice), then an
    # honest player: his check waits for no closed connection's.
    for burst in range(2):
        closing = []
        for a in range(8):
            for i in range(3):
                try:
                    c = Peer(port, '127.0.0.%d' % (70 + a))
                    c.send(message('PlayerLogin', 'Alice', 'closed%d' % i, game))
                    closing.append(c)
                except OSError:
                    pass
        time.sleep(0.1)
        for c in closing:
            c.close()
        time.sleep(0.05)
    # The host hears of a closed connection a frame after it read the login
    # the connection sent; until then it holds its slot. A loaded machine's
    # frames are slow, so Zoe comes once the host has had time for a few.
    time.sleep(0.5)
    answer, p, took = timed_login('Zoe', 'zoe-pw', '127.0.0.4')
    report('zoe after the closed logins', '%s after %d ms' % (answer, took))
    p.close()
    time.sleep(0.5)

    # Two first logins of one new login at once: the second waits for the
    # first's hash and is checked against it.
    first = Peer(port, '127.0.0.40')
    first.send(message('PlayerLogin', 'Yan', 'yan-pw', game))
    second = Peer(port, '127.0.0.41')
    second.send(message('PlayerLogin', 'yan', 'not-yan', game))
    report('first logins of yan', '%s, %s' % (answer_of(first, 300), answer_of(second, 300)))
    first.close()
    second.close()
    out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
