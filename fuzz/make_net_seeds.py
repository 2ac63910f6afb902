#!/usr/bin/env python3
"""Seeds for fuzz_net_stream: the streams of tests/net/make_stream.py, each
fed whole (mode byte 0x80) and in 7-byte pieces (mode byte 6).

    python3 fuzz/make_net_seeds.py corpus-net
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else "corpus-net"
os.makedirs(out, exist_ok=True)
lines = subprocess.run([sys.executable, os.path.join(here, "..", "tests", "net", "make_stream.py")],
                       check=True, capture_output=True, text=True).stdout.splitlines()
n = 0
for line in lines:
    words = line.split()
    if words[0] == "good":
        streams = [words[1]]
    elif words[0] == "bad":
        streams = [words[2]]
    else:
        continue
    for hexdata in streams:
        data = bytes.fromhex(hexdata)
        if len(data) > 20000:
            continue
        for mode in (0x80, 6):
            with open(os.path.join(out, "seed%03d" % n), "wb") as f:
                f.write(bytes([mode]) + data)
            n += 1
print(n, "seeds in", out)
