#!/usr/bin/env python3
"""A hostile rider on a hosted game's race port (UDP): once the race has
started on the host (its log HOST_LOG says so), it sends the joiner's login
and the host's login as race passes, from ports of its own, every 20 ms for
ten seconds, and listens for the host's answer to a pass.

    hostile_rider.py RACE_PORT HOST_LOG JOINER_LOGIN HOST_LOGIN

It prints "rider LOGIN: answered" or "rider LOGIN: not answered" for each
and "done" at the end.
"""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
from hostile_peer import wait_for_line  # noqa: E402


def main():
    port, host_log, logins = int(sys.argv[1]), sys.argv[2], sys.argv[3:5]
    out = sys.stdout
    # The host's race port opens as its race is set up, just before it logs
    # that the race starts.
    if not wait_for_line(host_log, 'Zandrel: race 1 starts', 400, 0.05):
        out.write('the race never started\n')
        return 1
    riders = []
    for login in logins:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(('127.0.0.1', 0))
        s.setblocking(False)
        riders.append((login, s, [False]))
    until = time.time() + 10
    while time.time() < until:
        for login, s, answered in riders:
            try:
                s.sendto(login.encode('latin-1') + b'\0', ('127.0.0.1', port))
            except OSError:
                pass
            try:
                while True:
                    s.recvfrom(65536)
                    answered[0] = True
            except (BlockingIOError, OSError):
                pass
        time.sleep(0.02)
    for login, s, answered in riders:
        out.write('rider %s: %s\n' % (login, 'answered' if answered[0] else 'not answered'))
        s.close()
    out.write('done\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
