#!/usr/bin/env python3
"""A misbehaving TCP peer for the connection tests, written from the stream
format alone (u16 message length first; 0xFFFE, u32 total, payload for a raw
block). Usage: tcp_peer.py <port> <mode>

    split      three messages written a few bytes at a time, then a raw block
               that announces 5 MB and stops halfway with a reset
    malformed  one good message, then a message length of 1
    reset      half a message, then a reset
    flood      good messages without end, never reading, until the far end
               goes away
Prints "done" when it has finished its part.
"""
import socket
import struct
import sys
import time


def message(name, value):
    body = b"\x01" + struct.pack("<H", len(name) + 1) + name.encode() + b"\0"
    body += b"\x02" + struct.pack("<i", value)
    return struct.pack("<H", len(body) + 2) + body


def abort(s):
    # SO_LINGER with a zero time: close sends a reset.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if mode == "split":
        data = b"".join(message("Piece", i) for i in range(3))
        for i in range(0, len(data), 3):
            s.sendall(data[i:i + 3])
            time.sleep(0.002)
        total = 5 * 1024 * 1024 + 6
        s.sendall(struct.pack("<HI", 0xFFFE, total))
        chunk = bytes(range(256)) * 256
        sent = 0
        while sent < total // 2:
            s.sendall(chunk)
            sent += len(chunk)
        time.sleep(0.05)
        abort(s)
    elif mode == "malformed":
        s.sendall(message("Good", 1) + struct.pack("<H", 1) + b"\0" * 16)
        s.settimeout(5)
        try:
            while s.recv(4096):
                pass
        except OSError:
            pass
        s.close()
    elif mode == "reset":
        m = message("Half", 1)
        s.sendall(m[: len(m) // 2])
        time.sleep(0.05)
        abort(s)
    elif mode == "flood":
        m = message("Flood", 7) * 200
        s.settimeout(5)
        try:
            while True:
                s.sendall(m)
        except OSError:
            pass
        s.close()
    print("done", flush=True)


if __name__ == "__main__":
    main()
