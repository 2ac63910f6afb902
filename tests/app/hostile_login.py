#!/usr/bin/env python3
"""A hostile peer of a hosted game's logins, written from the wire format
alone (see hostile_peer.py, whose connections it uses):

    hostile_login.py PORT GAME_PASSWORD

Against a host with that game password and no joiner yet, it logs "Alice"
in with her own password, then tries to take her with other cases and
spaces of her login, with the game's password as her own, and logins of
control bytes; it tries an empty own password and a wrong game password,
runs an address out of its login tries, measures how long the host takes to
answer while a password check for each of six players is under way, logs
Alice in with her password while a wrong one of hers is checked, and reads the game
image and a synchronisation a logged-in player receives for password
hashes. Each connection speaks from a loopback address of its own
(127.0.0.N) where the tries of one address must not run out. It prints one
line per finding ("name: what happened") and "done" at the end.
"""
import os
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import login_session  # noqa: E402
from hostile_peer import Peer, answer_of, login, message  # noqa: E402


def holds(blocks, text):
    """True when a raw block, as sent or opened (zlib or raw deflate, from
    any of its first bytes), holds the text."""
    for block in blocks:
        if text in block:
            return True
        for at in range(min(len(block), 64)):
            for wbits in (15, -15):
                try:
                    if text in zlib.decompressobj(wbits).decompress(block[at:], 64 << 20):
                        return True
                except zlib.error:
                    pass
    return False


def main():
    session = login_session.start(sys.argv)
    if session is None:
        return 1
    port, game, report, out = session.port, session.game, session.report, session.out

    # Alice's first login chooses her own password.
    answer, alice = login(port, 'Alice', 'alice-pw', game, '127.0.0.2')
    report('alice first', answer)
    # While she plays: her login in other cases and with spaces is hers.
    for name, label in (('alice ', 'alice trailing space'), ('ALICE', 'alice upper case'),
                        ('  Alice', 'alice leading spaces')):
        answer, p = login(port, name, 'alice-pw', game, '127.0.0.3')
        report(label, answer)
        p.close()
    # Control bytes make no login (nor a forged log line).
    for name, label in (('Mal\nZandrel: player "Mallory" is player 1', 'newline login'),
                        ('\x1b[31mEve', 'escape login'), ('Tab\tby', 'tab login')):
        answer, p = login(port, name, 'pw', game, '127.0.0.4')
        report(label, answer)
        p.close()
    alice.close()
    time.sleep(0.5)

    # Alice is away: the game's password does not take her, nor an empty
    # one; only her own does, in any case of her login.
    for name, own, label in (('Alice', game, 'alice with the game password'), ('Alice', '', 'alice with no password'),
                             ('alice', 'alice-PW', 'alice with a wrong password')):
        answer, p = login(port, name, own, game, '127.0.0.5')
        report(label, answer)
        p.close()
    answer, p = login(port, 'aLiCe', 'alice-pw', game, '127.0.0.6')
    report('alice again', answer)
    p.close()
    time.sleep(0.5)
    # A new player needs a password of his own, and the game's.
    answer, p = login(port, 'Bob', '', game, '127.0.0.7')
    report('bob with no password', answer)
    p.close()
    answer, p = login(port, 'Carol', 'carol-pw', game + 'x', '127.0.0.7')
    report('carol with a wrong game password', answer)
    p.close()

    # One address guesses: its tries run out, and then even the right
    # password is refused. Each guess spends a try when it is made: a guess
    # of Alice's own password while its check is under way, and guesses of
    # the game's password, refused before any check. All of them come within
    # a few of the host's frames, long before an address gets a try back,
    # however long the check takes on this machine.
    first = Peer(port, '127.0.0.8')
    first.send(message('PlayerLogin', 'Alice', 'guess0', game))
    guesses = []
    for i in range(1, 6):
        answer, p = login(port, 'Alice', 'alice-pw', game + 'guess%d' % i, '127.0.0.8')
        guesses.append(answer)
        p.close()
    answer, p = login(port, 'Alice', 'alice-pw', game, '127.0.0.8')
    report('right password after the guesses', answer)
    p.close()
    m = first.wait_for('LoginRefused', 120)
    guesses.insert(0, 'no answer' if m is None else
                   'refused %d%s' % (m[1], '' if first.closed_within(3) else ' (left open)'))
    first.close()
    report('guesses', ', '.join(guesses))
    # Another address is not held by that one's guesses.
    answer, p = login(port, 'Alice', 'alice-pw', game, '127.0.0.9')
    report('right password from another address', answer)
    p.close()
    time.sleep(0.5)

    # More players with passwords of their own (the game holds eight, the
    # host included: with Alice and, later, Erin that leaves five).
    others = ['Dave', 'Frank', 'Gina', 'Hugo', 'Ivan']
    made = []
    for i, name in enumerate(others):
        answer, p = login(port, name, name.lower() + '-pw', game, '127.0.0.%d' % (20 + i))
        made.append(answer)
        p.close()
    report('more players', ', '.join(made))
    time.sleep(0.5)

    # A wrong password for each player at once, each from its own address
    # (Alice's last: the checks run one after the other), and Alice again,
    # with her own password, while the wrong one waits: each check of a
    # login is answered for itself, and hers lets her in. The host answers
    # an empty login meanwhile within its usual frame time.
    checks = []
    for i, name in enumerate(others + ['Alice']):
        p = Peer(port, '127.0.1.%d' % (i + 1))
        p.send(message('PlayerLogin', name, 'wrong%d' % i, game))
        checks.append(p)
    sent = time.time()
    again = Peer(port, '127.0.2.2')
    again.send(message('PlayerLogin', 'Alice', 'alice-pw', game))
    time.sleep(0.05)
    start = time.time()
    answer, p = login(port, '', 'x', game, '127.0.2.1')
    report('answer during the checks', '%s after %d ms' % (answer, (time.time() - start) * 1000))
    p.close()
    report('alice while a wrong check of hers is under way', answer_of(again))
    again.close()
    refused = 0
    for p in checks:
        m = p.wait_for('LoginRefused', 120)
        refused += 1 if m is not None and m[1] == 5 else 0
        p.close()
    report('checks refused', '%d of %d' % (refused, len(checks)))
    # (how long the checks took, against which the answer above is seen)
    report('checks took', '%d ms' % ((time.time() - sent) * 1000))

    # A logged-in player's copy of the game holds no password hash, and
    # neither does the synchronisation that another player's first login
    # brings.
    answer, dave = login(port, 'Dave', 'dave-pw', game, '127.0.0.10')
    report('dave', answer)
    # (Alice's login in it shows that the image was read.)
    report('logins in the image', 'found' if holds(dave.raw, b'Alice') else 'none')
    report('hashes in the image', 'found' if holds(dave.raw, b'pbkdf2') else 'none')
    dave.raw = []
    answer, erin = login(port, 'Erin', 'erin-pw', game, '127.0.0.11')
    report('erin', answer)
    m = dave.wait_for('Database_Sync', 10)
    report('sync to dave', 'none' if m is None else 'received')
    report('logins in the sync', 'found' if holds(dave.raw, b'Erin') else 'none')
    report('hashes in the sync', 'found' if holds(dave.raw, b'pbkdf2') else 'none')
    erin.close()
    dave.close()
    out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
