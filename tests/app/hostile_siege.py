#!/usr/bin/env python3
"""Sieges of a hosted game's logins by groups of machines, written from the
wire format alone (see hostile_peer.py):

    hostile_siege.py PORT GAME_PASSWORD [TABLE [ROW]]

TABLE is "first" (the default) or "second", the attacks it runs (two
tables, so that each run stays within the time a test may take); ROW, when
given, runs only the attacks of the table whose names hold it (to try one
attack alone). Against a host with that game password and no joiner yet, run in the host's
folder (its log is host.log there). Every attacking machine speaks from a
loopback address of its own (127.0.0.N), as many of them as an attack
needs, and keeps at it while Alice, a player of the game, logs in with her
own password as the game's joiner does (a connection closed unanswered is
opened again a second later). It prints one line per finding ("name: what
happened") and "done" at the end:

- "five from one address": which of five connections of one address that
  send nothing the host keeps open (four at most: the fifth takes the slot
  of the oldest, which is closed).
- "four behind one address": the logins of four players who log in at once
  from one address (a household behind one router).
- "refused for want of a slot": the answer to a login from a new address
  while every slot holds a login under way ("refused 8": the host is
  busy).
- "alice alone": her login with nobody else at the logins, in ms.
- For each attack of the tables below, "ATTACK unattacked: accepted after N
  ms", her login just before the attack with nobody else at the logins (what
  it takes on the machine as loaded as it is then), and "ATTACK: accepted
  after N ms" (or how she was turned away), the time from her first try to
  her game during the attack and on which of her connections, from her own
  address or from a new one as the table says; "ATTACK connections: N in M ms", how many connections the
  attackers opened. The attack of logged-in players who hoard raw blocks
  says instead how each of their logins went ("ATTACK: NAME: accepted"),
  her login after theirs, and "ATTACK: attackers closed: N", how many of
  them the host closed.
- "log during the churn": what the host's log grew by in the first seconds
  of the churn of 40 addresses that open and close connections as fast as
  they can, and "log during 40 s of churn": over the whole attack, which
  goes on for CHURN seconds ("N bytes in M ms"); the attacks that send
  messages nobody may send, or records that cannot be read, go on as long,
  and "ATTACK: log during 40 s" says what the log grew by, and "ATTACK:
  counts during 40 s" how many lines that count lines not written it wrote
  meanwhile; for the names and the arguments, "ATTACK: log from byte: N"
  where the attack's part of the log begins, "ATTACK: addresses: A B ..."
  its machines, and "ATTACK: counts by a window after: N" the count lines
  naming one of them written from then until a window after the attack
  stopped (by when every line it made the host leave out has been counted;
  awaited up to four WINDOWs, for a host that runs late), 0 when none
  came.
"""
import os
import selectors
import struct
import socket
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import login_session  # noqa: E402
from hostile_peer import Peer, answer_of, login, message  # noqa: E402

# How long each attack runs before Alice comes, and how long she may take.
WARM_UP = 1.5
PATIENCE = 40.0
# How long Alice plays once she is in.
STAY = 3.5
# How long the bare churn goes on, and how long its first measure of the
# host's log takes.
CHURN = 40.0
CHURN_FIRST = 4.0
# How long the host's log counts gather the lines they leave out before
# they are written.
WINDOW = 10.0
# How long a dripping connection waits between the bytes of its login.
DRIP = 0.5


# A message nobody may send (no sender is named for it), and a record that
# cannot be read (a value of an unknown kind).
REFUSED = message('Bogus', 1)
MALFORMED = b'\x05\x00\x09\x00\x00'
# A login that stops short: its first byte, or all of it but its last.
LOGIN = message('PlayerLogin', 'Alice', 'guess', 'sesame')
# A compressed block of 12 KB that would open into 12 MB.
BOMB_CONTENT = 12 * 1024 * 1024
_packed = zlib.compress(b'\0' * BOMB_CONTENT)
BOMB = struct.pack('<HII', 0xFFFF, len(_packed) + 10, BOMB_CONTENT) + _packed
# A line that would read as the host's own if a name were written as it
# stands.
FORGED = '\nZandrel: player "Zed" is player 9\n'


def long_names(n):
    """Twelve messages nobody may send, each named by 2,000 characters that
    hold a forged line of the log."""
    return b''.join(message(('N%d-%d' % (n, i)) + FORGED + 'x' * 2000) for i in range(12))


def empty_arguments(n):
    """A message of 16 arguments sent uninitialized (tag 0), under a name
    of its own."""
    body = b'\x01' + struct.pack('<H', len('Args%d' % n) + 1) + ('Args%d' % n).encode() + b'\0'
    body += b'\x00\0\0\0\0' * 16
    return struct.pack('<H', len(body) + 2) + body


class Siege:
    """Attacking connections, all driven by one thread: each machine
    (address) keeps `each` connections going in one of these ways:
      login     sends a login (name, password[, game password]) and opens a
                new connection as soon as the host answers it or closes it
                (`pause` seconds later when given);
      churn     connects and closes at once, again and again;
      idle      connects and sends nothing, and connects again when closed;
      refused   sends a burst of messages nobody may send, closes and
                connects again;
      malformed sends a record that cannot be read, and connects again when
                closed;
      stall     sends the first byte of a login, and connects again when
                closed;
      stall-1   sends all of a login but its last byte, and connects again
                when closed;
      drip      sends a login a byte every DRIP seconds, never its last, and
                connects again when closed;
      bomb      sends a compressed block of 12 KB that opens into 12 MB, and
                connects again when closed;
      names     sends twelve messages named by 2,000 characters, closes and
                connects again;
      args      sends messages of 16 uninitialized arguments, closes and
                connects again.
    A tuple of kinds gives the addresses their kinds in turn. `logins(n)`
    gives the n-th login of an address."""

    def __init__(self, port, game, addresses, each, kind, logins=None, pause=0.0):
        self.port, self.game, self.logins, self.pause = port, game, logins, pause
        kinds = kind if isinstance(kind, tuple) else (kind,)
        self.kinds = {a: kinds[i % len(kinds)] for i, a in enumerate(addresses)}
        self.selector = selectors.DefaultSelector()
        self.stopping = False
        self.opened = 0
        self.counts = {}
        self.drips = {}
        self.slots = [(a, i) for a in addresses for i in range(each)]
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()

    def stop(self):
        self.stopping = True
        self.thread.join()

    def open(self, slot):
        address = slot[0]
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            # The closed connections wait out their time on a port of their
            # address's; reusable, they keep no listener of another test off
            # that port number.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((address, 0))
            s.setblocking(False)
            s.connect_ex(('127.0.0.1', self.port))
        except OSError:
            s.close()
            return False
        self.opened += 1
        self.selector.register(s, selectors.EVENT_WRITE, (slot, 'connecting'))
        return True

    def drop(self, s):
        self.drips.pop(s, None)
        try:
            self.selector.unregister(s)
        except (KeyError, ValueError):
            pass
        s.close()

    def drip(self, now):
        """The next byte of each dripping connection whose time came."""
        for s, (due, sent) in list(self.drips.items()):
            if due > now or sent >= len(LOGIN) - 1:
                continue
            try:
                s.send(LOGIN[sent:sent + 1])
            except OSError:
                continue
            self.drips[s] = (now + DRIP, sent + 1)

    def run(self):
        waiting = list(self.slots)
        resting = []
        while not self.stopping:
            now = time.time()
            waiting += [slot for due, slot in resting if due <= now]
            resting = [(due, slot) for due, slot in resting if due > now]
            again = []
            for slot in waiting:
                if not self.open(slot):
                    again.append(slot)
            waiting = again
            self.drip(now)
            for key, events in self.selector.select(timeout=0.02):
                s, (slot, state) = key.fileobj, key.data
                kind = self.kinds[slot[0]]
                if state == 'connecting':
                    if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                        self.drop(s)
                        waiting.append(slot)
                    elif kind == 'churn':
                        self.drop(s)
                        waiting.append(slot)
                    else:
                        sent = b''
                        if kind == 'login':
                            n = self.counts.get(slot[0], 0)
                            self.counts[slot[0]] = n + 1
                            login = self.logins(slot[0], n)
                            sent = message('PlayerLogin', login[0], login[1],
                                           login[2] if len(login) > 2 else self.game)
                        elif kind == 'refused':
                            sent = REFUSED * 20
                        elif kind == 'malformed':
                            sent = MALFORMED
                        elif kind == 'stall':
                            sent = LOGIN[:1]
                        elif kind == 'stall-1':
                            sent = LOGIN[:-1]
                        elif kind == 'bomb':
                            sent = BOMB
                        elif kind == 'drip':
                            self.drips[s] = (time.time() + DRIP, 1)
                            sent = LOGIN[:1]
                        elif kind in ('names', 'args'):
                            self.counts[slot[0]] = self.counts.get(slot[0], 0) + 1
                            n = self.counts[slot[0]]
                            sent = long_names(n) if kind == 'names' else empty_arguments(n) * 4
                        try:
                            if sent:
                                s.sendall(sent)
                        except OSError:
                            self.drop(s)
                            waiting.append(slot)
                            continue
                        if kind in ('refused', 'names', 'args'):
                            self.drop(s)
                            waiting.append(slot)
                            continue
                        self.selector.modify(s, selectors.EVENT_READ, (slot, 'open'))
                    continue
                # Any answer (or the host's close) ends this connection; the
                # machine opens another at once.
                try:
                    data = s.recv(65536)
                except OSError:
                    data = b''
                if kind in ('idle', 'stall', 'stall-1', 'drip', 'bomb') and data:
                    continue
                self.drop(s)
                if self.pause > 0:
                    resting.append((time.time() + self.pause, slot))
                else:
                    waiting.append(slot)
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        self.selector.close()


# What a player's key held down sends at once: 3 KB of race orders.
BURST = message('RaceOrder', 5) * 160
# The start of a raw block that announces 12.4 MB and sends 12 MB of it:
# what one connection may hold, and six of them hold more than the host's
# limit of 64 MB.
HOARD = struct.pack('<HI', 0xFFFE, 12400 * 1024 + 6) + b'\0' * (12 * 1024 * 1024)


def hoard(peers):
    """Each logged-in attacker sends most of a raw block, all at once; the
    host may close any of them meanwhile."""
    def send(p):
        try:
            p.s.settimeout(30)
            p.s.sendall(HOARD)
        except OSError:
            pass
    threads = [threading.Thread(target=send, args=(p,)) for p in peers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def leave(peer):
    """The player leaves; the host hears of it before she comes again."""
    if peer is not None:
        peer.close()
    time.sleep(0.5)


def joiner_login(port, game, name, password, source, patience):
    """Logs in as the game's joiner does: a connection that is closed (or
    cannot be opened) with no answer is tried again a second later. The
    answer, the ms from the first try and the connection once she is in
    (None otherwise); the connections she opened are in tries[0]."""
    start = time.time()
    tries = joiner_login.tries = [0]
    while time.time() - start < patience:
        tries[0] += 1
        try:
            p = Peer(port, source)
            p.send(message('PlayerLogin', name, password, game))
        except OSError:
            time.sleep(1)
            continue
        answer = 'no answer'
        until = time.time() + max(1.0, patience - (time.time() - start))
        while time.time() < until:
            m = p.next(until - time.time())
            if m is None:
                break
            if m[0] == 'LoginRefused':
                answer = 'refused %d' % m[1]
                break
            if m[0] == 'Database_Data':
                answer = 'accepted'
                break
        took = int((time.time() - start) * 1000)
        if answer == 'accepted':
            return answer, took, p
        p.close()
        if answer != 'no answer':
            return answer, took, None
        time.sleep(1)
    return 'no answer', int((time.time() - start) * 1000), None


def block(first, count, net=0):
    """count loopback addresses from 127.0.net.first on."""
    return ['127.0.%d.%d' % (net, first + i) for i in range(count)]


def main():
    session = login_session.start(sys.argv)
    if session is None:
        return 1
    table = sys.argv[3] if len(sys.argv) > 3 else 'first'
    row = sys.argv[4] if len(sys.argv) > 4 else ''
    port, game, report = session.port, session.game, session.report

    # The players of the game: Alice (from her own machine) and Mallory, the
    # attackers' own, who logged in from each machine of his group before.
    answer, p = login(port, '', 'x', '127.0.0.2')
    p.close()
    for name, password, source in (('Alice', 'alice-pw', '127.0.0.2'), ('Mallory', 'mallory-pw', '127.0.0.10')):
        answer, p = login(port, name, password, game, source)
        report('%s first' % name.lower(), answer)
        p.close()
    for source in block(11, 3):
        answer, p = login(port, 'Mallory', 'mallory-pw', game, source)
        p.close()
    # Four players of one household log in at once from its one address.
    for name, source in (('Bob', '127.0.1.250'), ('Carol', '127.0.1.251')):
        answer, p = login(port, name, name.lower() + '-pw', game, source)
        p.close()
    household = [Peer(port, '127.0.1.252') for _ in range(4)]
    for p, name in zip(household, ('Alice', 'Mallory', 'Bob', 'Carol')):
        p.send(message('PlayerLogin', name, name.lower() + '-pw', game))
    report('four behind one address', ', '.join(answer_of(p, 120) for p in household))
    for p in household:
        p.close()
    time.sleep(0.5)
    # One address holds at most four connections that have not logged in;
    # a fifth is closed as it comes.
    held = [Peer(port, '127.0.0.5') for _ in range(5)]
    # The host closes the oldest once it takes the fifth; a loaded host may
    # take them late, so the oldest is given up to 8 s (short of the 10 s
    # login time, which would close all five), and the others are then seen
    # to stay open.
    oldest_closed = held[0].closed_within(8.0)
    states = ['closed' if oldest_closed else 'open'] + \
             ['closed' if p.closed_within(0.5) else 'open' for p in held[1:]]
    report('five from one address', ', '.join(states))
    for p in held:
        p.close()
    time.sleep(0.5)
    # Every slot held by a login under way (one byte sent) from addresses
    # of networks of their own: a newcomer whose address stands further
    # (its connections that went without a login spent its tries) finds no
    # room, and is told that the host is busy.
    for _ in range(2):
        p = Peer(port, '127.40.9.9')
        p.send(LOGIN[:1])
        time.sleep(0.3)
        p.close()
    time.sleep(0.5)
    fillers = [Peer(port, '127.%d.9.9' % (20 + i)) for i in range(16)]
    for p in fillers:
        p.send(LOGIN[:1])
    time.sleep(0.5)
    answer, p = login(port, 'Alice', 'alice-pw', game, '127.40.9.9')
    report('refused for want of a slot', answer)
    p.close()
    for p in fillers:
        p.close()
    time.sleep(0.5)
    answer, alone, alice = joiner_login(port, game, 'Alice', 'alice-pw', '127.0.0.2', PATIENCE)
    report('alice alone', '%s after %d ms' % (answer, alone))
    time.sleep(STAY)
    leave(alice)

    def right(_a, _n):
        return 'Mallory', 'mallory-pw'

    def one_new_name(_a, _n):
        return 'Newt', 'newt-pw'

    def many_new_names(a, n):
        return 'N%s-%d' % (a.split('.')[-1], n), 'pw'

    def wrong_for_alice(a, n):
        return 'Alice', 'guess-%s-%d' % (a.split('.')[-1], n)

    def wrong_game(a, n):
        return 'G%s-%d' % (a.split('.')[-1], n), 'pw', 'not-the-game'

    def wrong_logins(a, n):
        # Logins refused at once (an empty one) between wrong passwords of
        # the group's own player, which wait for their checks.
        return ('', 'x') if n % 4 else ('Mallory', 'guess-%d' % n)

    home, new = '127.0.0.2', '127.0.2.%d'
    # The logged-in players who hoard raw blocks.
    hoarding = (('Mallory', 'mallory-pw'), ('Bob', 'bob-pw'), ('Carol', 'carol-pw'), ('Dave', 'dave-pw'),
                ('Erin', 'erin-pw'), ('Frank', 'frank-pw'))
    # Each attack: its name, its machines, the connections of each, what
    # they do, and where Alice logs in from (her own address, or a new one
    # of hers). Every attack has machines of its own, so that no attack
    # spends another's tries, but for those that come from her address and
    # from the addresses her group's player got in from.
    first = (
        ('own player from 4 addresses', block(10, 4), 4, 'login', right, home),
        ('own player from 40 addresses', block(20, 40), 1, 'login', right, home),
        ('one new name from 4 addresses', block(60, 4), 4, 'login', one_new_name, home),
        ('wrong passwords held from 4 addresses', block(64, 4), 4, 'login', wrong_for_alice, home),
        ('wrong passwords from 40 addresses', block(70, 40), 1, 'login', wrong_for_alice, home),
        ('idle connections from 40 addresses', block(110, 40), 4, 'idle', None, home),
        ('bare churn from 40 addresses', block(150, 40), 1, 'churn', None, home),
        ('many new names from 4 addresses', block(190, 4), 4, 'login', many_new_names, home),
        ('idle connections from 20 new addresses, she from a new one', block(1, 20, 1), 4, 'idle', None, new % 1),
        ('idle connections from 20 new addresses, she at her own', block(21, 20, 1), 4, 'idle', None, home),
        ('idle connections from the own player\'s 40 addresses', block(20, 40), 4, 'idle', None, home),
        ('idle connections from the own player\'s 40 addresses, she from a new one', block(20, 40), 4, 'idle',
         None, new % 2),
        ('wrong game passwords from 40 addresses', block(41, 40, 1), 1, 'login', wrong_game, home),
        ('4 idle connections at her own address', [home], 4, 'idle', None, home),
        ('wrong logins polled from her own address', [home], 1, 'login', wrong_logins, home),
        ('refused messages from 40 addresses', block(81, 40, 1), 1, 'refused', None, home),
        ('malformed records from 40 addresses', block(121, 40, 1), 1, 'malformed', None, home),
    )
    # The second table: the group's own player's right logins from the
    # addresses he got in from (he logs in from each before the attack),
    # connections that stop short of a whole login at her address and
    # elsewhere, guessers of her name while she comes from a new address,
    # compressed blocks that would open into megabytes, names and arguments
    # that would fill the log, a crowd of connections that never log in
    # from addresses of her own network while she comes from a new one, and
    # logged-in players who, once she is in and has sent a burst of orders,
    # send raw blocks until the host holds more than its limit.
    second = (
        ('own player\'s right logins from his 4 addresses, she from a new one', block(1, 4, 3), 1, 'login', right,
         new % 3),
        ('one-byte stalls at her address and from 16 others', [home] + block(11, 16, 3), 1, 'stall', None, home),
        ('stalls short of their last byte at her address and from 40 others', [home] + block(31, 40, 3), 1,
         'stall-1', None, home),
        ('one-byte stalls from 40 addresses, she from a new one', block(71, 40, 3), 1, 'stall', None, new % 4),
        ('guesses of her name from 40 addresses, she from a new one', block(1, 40, 4), 1, 'login', wrong_for_alice,
         new % 5),
        ('compressed blocks from 40 addresses, she from a new one', block(41, 40, 4), 1, 'bomb', None, new % 6),
        ('compressed blocks from 40 addresses, she at her own', block(81, 40, 4), 1, 'bomb', None, home),
        ('long names from 40 addresses', block(121, 40, 4), 1, 'names', None, home),
        ('empty arguments from 40 addresses', block(161, 40, 4), 1, 'args', None, home),
        ('idle, one-byte, short and dripped connections from 16 addresses of her network, she from a new one',
         block(150, 16), 1, ('idle', 'stall', 'stall-1', 'drip'), None, '127.0.0.200'),
        ('raw blocks of six logged-in players past the host\'s limit after her burst', block(1, 6, 5), 1, 'hoard',
         None, home),
    )
    logged = ('churn', 'refused', 'malformed', 'names', 'args')
    for label, addresses, each, kind, logins, source in (first if table == 'first' else second):
        if row not in label:
            continue
        if logins is right and table != 'first':
            # The group's player gets in from each of the attack's addresses
            # first: they are his own when the attack begins.
            for address in addresses:
                answer, p = login(port, 'Mallory', 'mallory-pw', game, address)
                p.close()
            time.sleep(0.5)
        # Her login unattacked, on the machine as loaded as it is now.
        answer, took, alice = joiner_login(port, game, 'Alice', 'alice-pw', '127.0.0.2', PATIENCE)
        report('%s unattacked' % label, '%s after %d ms' % (answer, took))
        time.sleep(STAY)
        leave(alice)
        if kind == 'hoard':
            hoarders = []
            for address, (name, password) in zip(addresses, hoarding):
                answer, p = login(port, name, password, game, address)
                report('%s: %s' % (label, name.lower()), answer)
                hoarders.append(p)
            answer, took, alice = joiner_login(port, game, 'Alice', 'alice-pw', source, PATIENCE)
            report(label, '%s after %d ms on try %d' % (answer, took, joiner_login.tries[0]))
            if alice is not None:
                alice.send(BURST)
                time.sleep(0.5)
                hoard(hoarders)
                # What they sent never completes: the host holds it until
                # its limit closes some of them, however late it reads.
                until, closed = time.time() + PATIENCE, 0
                while closed == 0 and time.time() < until:
                    closed = sum(1 for p in hoarders if p.closed_within(0.2))
                report('%s: attackers closed' % label, '%d' % closed)
                report('%s: she played' % label, 'dropped' if alice.closed_within(STAY) else 'stayed')
            for p in hoarders:
                p.close()
            leave(alice)
            continue
        siege = Siege(port, game, addresses, each, kind, logins, 0.2 if kind == 'login' and source in addresses else 0.0)
        log_before = os.path.getsize('host.log') if os.path.exists('host.log') else 0
        began = time.time()
        # What the host's log grew by in the attack's first seconds, measured
        # whatever she is doing then.
        first = []
        measure = threading.Timer(CHURN_FIRST, lambda: first.append(
            (os.path.getsize('host.log') - log_before, int((time.time() - began) * 1000))))
        measure.start()
        if kind in ('names', 'args'):
            report('%s: log from byte' % label, '%d' % log_before)
            report('%s: addresses' % label, ' '.join(addresses))
        siege.start()
        time.sleep(WARM_UP)
        if kind in logged:
            # Her own mistyped password while the crowd fills the log: the
            # host's log still says so, naming her.
            answer, _, p = joiner_login(port, game, 'Alice', 'alice-typo', source, PATIENCE)
            report('%s: her typo' % label, answer)
        answer, took, alice = joiner_login(port, game, 'Alice', 'alice-pw', source, PATIENCE)
        report(label, '%s after %d ms on try %d' % (answer, took, joiner_login.tries[0]))
        if kind == 'churn':
            # The churn goes on while she plays: what the host's log takes of
            # it is measured over its first seconds and over all of it.
            measure.join()
            report('log during the churn', '%d bytes in %d ms' % first[0])
            time.sleep(max(0.0, CHURN - (time.time() - began)))
            grown = os.path.getsize('host.log') - log_before
            report('log during %d s of churn' % CHURN, '%d bytes in %d ms' % (grown, int((time.time() - began) * 1000)))
        elif kind in logged:
            time.sleep(max(0.0, CHURN - (time.time() - began)))
            grown = os.path.getsize('host.log') - log_before
            report('%s: log during %d s' % (label, CHURN), '%d bytes in %d ms' % (grown, int((time.time() - began) * 1000)))
        if kind in logged:
            # The counts of the lines not written, written as each window
            # ends, not at the host's end.
            with open('host.log', 'rb') as f:
                f.seek(log_before)
                written = f.read().count(b' more lines like this one in ')
            report('%s: counts during %d s' % (label, CHURN), '%d' % written)
        # Alice plays a while with the attack going on (a login that leaves
        # at once spends its address's try as a refused one does): the host
        # never drops her for a newcomer.
        if alice is not None:
            report('%s: she played' % label, 'dropped' if alice.closed_within(STAY) else 'stayed')
        measure.join()
        siege.stop()
        report('%s connections' % label, '%d in %d ms' % (siege.opened, int((time.time() - began) * 1000)))
        if kind in ('names', 'args'):
            # Every line the attack made the host leave out is counted by a
            # window after it stopped, in the host's time: a host slowed by
            # a loaded machine plays its frames, and so its windows, late,
            # so the counts are awaited a few windows of ours.
            counted = [b'(NET) %s: ' % a.encode() for a in addresses]
            until = time.time() + WINDOW * 4
            while True:
                with open('host.log', 'rb') as f:
                    f.seek(log_before)
                    lines = f.read().split(b'\n')
                written = sum(1 for line in lines
                              if b' more lines like this one in ' in line and any(line.startswith(c) for c in counted))
                if written > 0 or time.time() >= until:
                    break
                time.sleep(0.5)
            report('%s: counts by a window after' % label, '%d' % written)
        # The host hears of the attackers' closed connections.
        time.sleep(1.0)
        leave(alice)
    session.out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
