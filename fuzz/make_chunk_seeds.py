#!/usr/bin/env python3
"""Writes seed inputs for fuzz_chunk_reader into the folder given (default
chunk-seeds/): small chunk containers, plain and zlib-compressed, each behind
the target's steering prefix (one count byte, then that many steering bytes)."""
import os
import struct
import sys
import zlib


def chunk(ident, name, payload):
    head = struct.pack("<IIII", 0xAAAAAAAA, 0, ident, 0)
    if name is None:
        head += struct.pack("<I", 0)
    else:
        raw = name.encode() + b"\0"
        head += struct.pack("<II", 1, len(raw)) + raw
    head += b"\0" * (-len(head) % 4) + struct.pack("<I", 0xBBBBBBBB)
    body = head + payload
    body += b"\0" * (-len(body) % 4) + struct.pack("<I", 0xCCCCCCCC)
    return body[:4] + struct.pack("<I", len(body)) + body[8:]


def item(value):
    return struct.pack("<Ii", 0xDDDDDDDD, value)


END = struct.pack("<I", 0xEEEEEEEE)


def packed(container):
    data = zlib.compress(container)
    return struct.pack("<III", 0xFFFFFFFF, len(container), len(data)) + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "chunk-seeds"
    os.makedirs(out, exist_ok=True)
    sample = chunk(1, "root", item(3)
                   + chunk(10, "ab", item(7) + b"xyz")
                   + chunk(11, None, chunk(20, "abc", item(-1)) + chunk(21, "", b"") + END)
                   + END + b"q")
    deep = chunk(1, None, b"")
    for depth in range(2, 40):
        deep = chunk(depth, "d", deep + END)
    counted = chunk(5, "table", item(3) + struct.pack("<3I", 1, 2, 3) + END)
    seeds = {
        "sample": bytes([0]) + sample,
        "sample-steered": bytes([6, 0, 2 + 6 * 3, 1, 0, 1, 3]) + sample,
        "sample-packed": bytes([0]) + packed(sample),
        "deep": bytes([0]) + deep,
        "deep-packed": bytes([0]) + packed(deep),
        "counted": bytes([2, 3, 1]) + counted,
        "worked-example": bytes([0]) + chunk(2, None, item(5)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
