#!/usr/bin/env python3
"""A hostile peer of a hosted network game, written from the wire format
alone: a message is a u16 total length, then values, each a tag byte and
its payload (1 text: u16 length with the NUL, the bytes, NUL; 2 int and 3
float: 4 bytes); a raw block is u16 0xFFFE, u32 total, payload.

    hostile_peer.py PORT PASSWORD LOGIN_TAKEN HOST_LOGIN JOINER_LOG

PASSWORD is the game's password. A login is PlayerLogin(login, the
player's own password, the game's password).

Once the honest joiner (LOGIN_TAKEN) has the game (his log JOINER_LOG says
so), and while he plays, it presses the host's keys and
fakes its GUI events before any login, sends the joiners' and the host's
game messages from the wrong side, tries a wrong password, the taken login,
the host's login, an empty and a too long login, fills the game to its 8
players (the last under a login that reads like a line of the log) and
tries a ninth; a connection it opened first stays idle. It
prints one line per finding ("name: what happened") and "done" at the end.
"""
import socket
import struct
import sys
import time


def text(value):
    data = value.encode('latin-1') + b'\0'
    return b'\x01' + struct.pack('<H', len(data)) + data


def message(name, *values):
    body = text(name)
    for v in values:
        if isinstance(v, str):
            body += text(v)
        elif isinstance(v, float):
            body += b'\x03' + struct.pack('<f', v)
        else:
            body += b'\x02' + struct.pack('<i', v)
    return struct.pack('<H', len(body) + 2) + body


class Peer:
    """One connection; reads what the host sends, message by message, and
    keeps the raw blocks it skips (raw)."""

    def __init__(self, port, source=None):
        """source: the loopback address to connect from (127.0.0.N), so
        that one script can speak as several machines."""
        self.s = socket.create_connection(('127.0.0.1', port), timeout=10,
                                          source_address=(source, 0) if source else None)
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b''
        self.closed = False
        self.raw = []

    def send(self, *parts):
        for p in parts:
            self.s.sendall(p)

    def _fill(self, until):
        while not self.closed and time.time() < until:
            self.s.settimeout(max(0.01, until - time.time()))
            try:
                data = self.s.recv(65536)
            except socket.timeout:
                return
            except OSError:
                data = b''
            if not data:
                self.closed = True
                return
            self.buffer += data
            return

    def next(self, seconds):
        """The name and values of the next message (raw blocks skipped),
        None when nothing came in time or the host closed."""
        until = time.time() + seconds
        while True:
            if len(self.buffer) >= 2:
                length = struct.unpack_from('<H', self.buffer)[0]
                if length == 0xFFFE:
                    if len(self.buffer) >= 6:
                        total = struct.unpack_from('<I', self.buffer, 2)[0]
                        if len(self.buffer) >= total:
                            self.raw.append(self.buffer[6:total])
                            self.buffer = self.buffer[total:]
                            continue
                elif len(self.buffer) >= length:
                    body, self.buffer = self.buffer[2:length], self.buffer[length:]
                    return decode(body)
            if self.closed or time.time() >= until:
                return None
            self._fill(until)

    def wait_for(self, name, seconds):
        until = time.time() + seconds
        while time.time() < until:
            m = self.next(until - time.time())
            if m is None:
                return None
            if m[0] == name:
                return m
        return None

    def closed_within(self, seconds):
        until = time.time() + seconds
        while not self.closed and time.time() < until:
            self.buffer = b''
            self._fill(until)
        return self.closed

    def close(self):
        self.s.close()


def decode(body):
    values, at = [], 0
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 1:
            n = struct.unpack_from('<H', body, at)[0]
            values.append(body[at + 2:at + 1 + n].decode('latin-1'))
            at += 2 + n
        elif tag == 3:
            values.append(struct.unpack_from('<f', body, at)[0])
            at += 4
        else:
            values.append(struct.unpack_from('<i', body, at)[0])
            at += 4
    return values


def login(port, name, password, game_password, source=None):
    """Logs in on a new connection: ("accepted", peer) once the game came, or
    ("refused N", peer) or ("no answer", peer). A refused connection must
    be closed by the host: "refused N (left open)" when it is not."""
    p = Peer(port, source)
    p.send(message('PlayerLogin', name, password, game_password))
    # (the host checks a password on a thread of its own, which a loaded
    # machine may keep waiting a while)
    until = time.time() + 60
    while time.time() < until:
        m = p.next(until - time.time())
        if m is None:
            break
        if m[0] == 'LoginRefused':
            return 'refused %d%s' % (m[1], '' if p.closed_within(3) else ' (left open)'), p
        if m[0] == 'Database_Data':
            return 'accepted', p
    return 'no answer', p


def answer_of(peer, seconds=60):
    """The host's answer to a login the peer sent: "accepted" once the game
    came, "refused N" or "no answer"."""
    until = time.time() + seconds
    while time.time() < until:
        m = peer.next(until - time.time())
        if m is None:
            break
        if m[0] == 'LoginRefused':
            return 'refused %d' % m[1]
        if m[0] == 'Database_Data':
            return 'accepted'
    return 'no answer'


def wait_for_host(port, seconds):
    """True once the host takes connections on the port."""
    until = time.time() + seconds
    while time.time() < until:
        try:
            socket.create_connection(('127.0.0.1', port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.2)
    return False


def wait_for_line(path, line, seconds, poll=0.2):
    """True once the file holds the line, read again every poll seconds."""
    until = time.time() + seconds
    while time.time() < until:
        try:
            with open(path, encoding='latin-1') as f:
                if line in f.read():
                    return True
        except OSError:
            pass
        time.sleep(poll)
    return False


def main():
    port, password, taken, host_login, joiner_log = (int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4],
                                                     sys.argv[5])
    out = sys.stdout
    if not wait_for_line(joiner_log, 'Zandrel: game received from the host', 120):
        out.write('the joiner never got the game\n')
        return 1

    # A connection that never logs in, opened first: the host closes it
    # after its login time (3 s), which a replayed host counts in its
    # replay's time, 20 ms a frame. Opened now, before the race, whose frames
    # a loaded machine draws slowly, it has the whole of what follows for
    # that.
    idle = Peer(port)

    # Before any login: the host's keys, GUI events and the game's messages
    # of either side. None of them may act on the host.
    intruder = Peer(port)
    intruder.send(message('KeyDown', 27, 1), message('KeyDown', 78.0, 1), message('Char', 'N', 1),
                  message('KeyDown', 81, 1), message('Hide'), message('Timer', 1), message('Loop', 20.0),
                  message('Connect', 1), message('Disconnect', 1), message('RaceFinished'),
                  message('RaceDone', 1), message('StartRaceClient', 1), message('SaveGameClient', 0),
                  message('RiderTaken', 0), message('RaceOrder', 38), message('EnterHorse', 1), message('Database_Sync', 'Game DB'))
    out.write('intruder: %s\n' % ('closed' if intruder.closed_within(1) else 'still open'))
    intruder.close()

    for name, pw, label in ((taken, password, 'taken login'), (host_login, password, 'host login'),
                            ('Mallory', password + 'x', 'wrong password'), ('', password, 'empty login'),
                            ('L' * 40, password, 'long login')):
        answer, p = login(port, name, 'own', pw)
        out.write('%s: %s\n' % (label, answer))
        p.close()

    # Players up to the game's eight (the host and the joiner already are two),
    # then a ninth; each from a machine of its own (127.0.0.N), since one
    # address makes only a few new players. The last of them chose a login
    # that reads like a line of the log.
    players = []
    for i in range(6):
        answer, p = login(port, 'Extra%d' % i if i < 5 else 'Zandrel: the host left', 'own', password,
                          '127.0.0.%d' % (10 + i))
        out.write('extra %d: %s\n' % (i, answer))
        players.append(p)
    answer, p = login(port, 'Ninth', 'own', password, '127.0.0.16')
    out.write('ninth: %s\n' % answer)
    p.close()

    # A logged-in joiner's messages that only the host may send, and an
    # entry in a race that does not exist.
    extra = players[0]
    extra.send(message('RaceDone', 1), message('StartRaceClient', 1), message('SaveGameClient', 0),
               message('RiderTaken', 0), message('LoginRefused', 1), message('SessionEnded', 1), message('EnterHorse', 99))
    answer = extra.wait_for('EntryAnswer', 10)
    out.write('entry in race 99: %s\n' % ('no answer' if answer is None else
                                           'accepted' if answer[2] else 'refused'))
    # The extra players leave; their rows stay, their runners are the
    # computer's.
    for p in players:
        p.close()

    # The connection that never logged in is closed by the host.
    out.write('idle: %s\n' % ('closed' if idle.closed_within(15) else 'still open'))
    idle.close()
    out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
