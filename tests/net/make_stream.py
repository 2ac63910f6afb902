#!/usr/bin/env python3
"""Builds connection streams for the stream parser tests, from the format alone.

Every record starts with a little-endian u16: 0xFFFF opens a compressed block
(u32 total with its 10-byte header, u32 content length, one zlib stream of
the content, which is more records), 0xFFFE a raw block (u32 total with its
6-byte header, payload), anything else is the length of a message (the u16
included). A message's arguments are a tag byte and a payload each:
1 text (u16 length with the NUL, bytes, NUL), 2 int, 3 float, 4 buffer
(u16 length, bytes), 6 object handle, 0 uninitialised (4 zero bytes).

Output, one item a line:
    good <hex>        a well-formed stream
    expect <text>     what the parser must deliver, in order (progress aside)
    bad <name> <hex>  a stream the parser must refuse by closing the connection
"""
import struct
import zlib


def text(s):
    b = s.encode("latin-1") + b"\0"
    return b"\x01" + struct.pack("<H", len(b)) + b


def i32(v):
    return b"\x02" + struct.pack("<i", v)


def f32(v):
    return b"\x03" + struct.pack("<f", v)


def buf(b):
    return b"\x04" + struct.pack("<H", len(b)) + b


def obj(h):
    return b"\x06" + struct.pack("<I", h)


def message(*args):
    body = b"".join(args)
    return struct.pack("<H", len(body) + 2) + body


def compressed(content, stated=None, total_delta=0, data=None):
    packed = zlib.compress(content) if data is None else data
    total = len(packed) + 10 + total_delta
    n = len(content) if stated is None else stated
    return struct.pack("<HII", 0xFFFF, total, n) + packed


def raw(payload):
    return struct.pack("<HI", 0xFFFE, len(payload) + 6) + payload


RAW = bytes((i * 7) & 0xFF for i in range(3000))

good = b"".join([
    message(text("Hello"), i32(1), text("world"), f32(0.5)),
    compressed(message(text("Packed"), i32(2)) +
               message(text("Packed"), i32(3), buf(b"\x00\xff\x10"))),
    raw(RAW),
    message(text("AfterRaw"), i32(len(RAW))),
    compressed(b""),
    message(text("Last"), obj(77), i32(-5)),
])
print("good", good.hex())
for line in [
    "s:Hello i:1 s:world f:0.5",
    "s:Packed i:2",
    "s:Packed i:3 b:00ff10",
    "s:AfterRaw i:3000",
    "s:Last o:77 i:-5",
]:
    print("expect", line)

ok = message(text("Ok"))
bad = {
    "message-length-0": struct.pack("<H", 0) + b"\0" * 8,
    "message-length-1": struct.pack("<H", 1) + b"\0" * 8,
    "message-too-long": struct.pack("<H", 0x4001) + b"\0" * 0x4001,
    "malformed-message": message(text("X"), b"\x05" + b"\0" * 4),
    "text-without-nul": struct.pack("<HBH", 8, 1, 3) + b"abc",
    "compressed-total-below-header": struct.pack("<HII", 0xFFFF, 9, 4) + b"\0" * 8,
    "raw-total-below-header": struct.pack("<HI", 0xFFFE, 5) + b"\0" * 8,
    "inflate-fails": compressed(ok, data=b"\x78\x9c" + b"\xff" * 20),
    "inflate-gives-less": compressed(ok, stated=len(ok) + 5),
    "inflate-gives-more": compressed(ok + ok, stated=len(ok)),
    "content-past-the-limit": compressed(b"\0" * 1000, stated=0xC80000),
    "block-past-the-limit": struct.pack("<HII", 0xFFFF, 0xC80000, 10) + b"\0" * 16,
    "nested-compressed": compressed(compressed(ok)),
    "bad-message-inside-block": compressed(message(text("X"), b"\x09\0\0\0\0")),
}
for name, stream in bad.items():
    # A good message first: what came before the fault is still delivered.
    print("bad", name, (ok + stream + ok).hex())
