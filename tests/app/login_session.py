"""What the peers that test a hosted game's logins share (hostile_login.py,
hostile_crowd.py): their command line, PORT GAME_PASSWORD, the wait for the
host, the lines they print ("name: what happened") and a timed login."""
import sys
import time

from hostile_peer import Peer, answer_of, message, wait_for_host


class LoginSession:
    def __init__(self, port, game, out):
        self.port = port
        self.game = game
        self.out = out

    def report(self, label, answer):
        self.out.write('%s: %s\n' % (label, answer))
        self.out.flush()

    def timed_login(self, name, password, source):
        """A login on a new connection, its answer (however long the checks
        before it take on a loaded machine) and how long it took, in ms."""
        p = Peer(self.port, source)
        start = time.time()
        p.send(message('PlayerLogin', name, password, self.game))
        answer = answer_of(p, 300)
        return answer, p, int((time.time() - start) * 1000)


def start(argv, out=sys.stdout):
    """The session of the command line once the host listens; None (with a
    line that says so) when it never does."""
    session = LoginSession(int(argv[1]), argv[2], out)
    if not wait_for_host(session.port, 600):
        out.write('the host never listened\n')
        return None
    return session
