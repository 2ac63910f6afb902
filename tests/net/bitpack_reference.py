#!/usr/bin/env python3
"""Reference packer for the replicated actors' bit-field codec.

Prints one line per case:
    layouts and values | packed bytes in hex | values read back
Each item of the first part is "sign,int,frac,shift,kind,value" with kind
"i" (int, decimal value) or "f" (float, value as a hex float). The packed
bytes are the bits rounded down to whole 32-bit words plus one word, as the
snapshot carries them. The test program packs the same items with the C++
codec and compares both the bytes and the values it reads back.

The packer is written from the format alone: bit position p is bit p % 32 of
little-endian word p // 32; every code is masked to its field's width.
"""
import math
import random
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def quantise(layout, kind, value):
    sign, ibits, fbits, shift = layout
    width = sign + ibits + fbits
    if kind == "i":
        neg = value < 0
        mag = (-value) & 0xFFFFFFFF if neg else value
        mag = mag >> shift if shift >= 0 else (mag << -shift) & 0xFFFFFFFF
        if sign:
            code = mag & ((1 << ibits) - 1)
            if neg:
                code |= 1 << ibits
        else:
            code = mag
    else:
        b = value * 2.0 ** -shift
        neg = b < 0
        scaled = math.trunc(abs(b) * 2.0 ** fbits)
        mag = int(scaled) % (1 << 32)
        code = mag & ((1 << (ibits + fbits)) - 1)
        if sign and neg:
            code |= 1 << (ibits + fbits)
    return code & ((1 << width) - 1), width


def unquantise(layout, kind, raw):
    sign, ibits, fbits, shift = layout
    if kind == "i":
        if sign and (raw >> ibits) & 1:
            v = -(((raw & ((1 << ibits) - 1)) << shift) & 0xFFFFFFFF) if shift >= 0 else -((raw & ((1 << ibits) - 1)) >> -shift)
        else:
            v = (raw << shift) & 0xFFFFFFFF if shift >= 0 else raw >> -shift
        v &= 0xFFFFFFFF
        return v - (1 << 32) if v >= 1 << 31 else v
    mbits = ibits + fbits
    v = f32((raw & ((1 << mbits) - 1)) * 2.0 ** (shift - fbits))
    if sign and (raw >> mbits) & 1:
        v = -v
    return v


def pack(items):
    stream = 0
    pos = 0
    back = []
    for layout, kind, value in items:
        code, width = quantise(layout, kind, value)
        stream |= code << pos
        pos += width
        back.append(unquantise(layout, kind, code))
    nbytes = (pos // 32) * 4 + 4
    return stream.to_bytes(nbytes, "little"), back


def fmt_value(kind, v):
    return str(v) if kind == "i" else float.hex(v)


def emit(items):
    data, back = pack(items)
    left = " ".join(
        "%d,%d,%d,%d,%s,%s" % (l[0], l[1], l[2], l[3], k, fmt_value(k, v)) for l, k, v in items)
    right = " ".join(fmt_value(k, v) for (l, k, _), v in zip(items, back))
    print("%s|%s|%s" % (left, data.hex(), right))


def random_layout(rng):
    while True:
        sign = rng.randint(0, 1)
        ibits = rng.randint(0, 31)
        fbits = rng.randint(0, 31)
        if 1 <= sign + ibits + fbits <= 32:
            return (sign, ibits, fbits, rng.randint(-4, 4))


def random_item(rng):
    layout = random_layout(rng)
    sign, ibits, fbits, shift = layout
    if rng.random() < 0.5:
        kind = "i"
        # Mostly values that fit, sometimes ones that overflow the field.
        limit = 1 << min(31, ibits + max(shift, 0) + (2 if rng.random() < 0.2 else 0))
        value = rng.randint(-limit + 1 if sign or rng.random() < 0.1 else 0, limit - 1)
        value = max(-(1 << 31) + 1, min((1 << 31) - 1, value))
    else:
        kind = "f"
        span = 2.0 ** (ibits + shift + (2 if rng.random() < 0.2 else 0))
        lo = -span if sign or rng.random() < 0.1 else 0.0
        value = f32(rng.uniform(lo, span))
    return (layout, kind, value)


def main():
    # The runner state's fifteen layouts with plausible values.
    runner = [
        ((0, 3, 0, 0), "i", 5), ((1, 15, 7, 0), "f", f32(1234.567)),
        ((1, 6, 7, 0), "f", f32(-3.75)), ((1, 6, 6, 0), "f", f32(16.2)),
        ((1, 6, 6, 0), "f", f32(-0.4)), ((1, 3, 4, 0), "f", f32(1.3)),
        ((1, 3, 4, 0), "f", f32(-2.1)), ((1, 15, 8, 0), "f", f32(980.5)),
        ((0, 1, 7, 0), "f", f32(0.77)), ((1, 21, 10, 0), "f", f32(-123456.789)),
        ((0, 6, 0, 0), "i", 17), ((1, 6, 8, 0), "f", f32(15.9)),
        ((1, 6, 8, 0), "f", f32(-0.25)), ((0, 2, 6, 0), "f", f32(2.5)),
        ((0, 1, 0, 0), "i", 1),
    ]
    emit(runner)
    # Values that do not fit their fields, next to fields that must survive.
    emit([((0, 4, 0, 0), "i", 1000), ((0, 8, 0, 0), "i", 0xAB), ((1, 3, 0, 0), "i", -100),
          ((0, 5, 0, 0), "i", 3), ((1, 2, 3, 0), "f", f32(-77.7)), ((0, 6, 0, 0), "i", 42)])
    # Full-width fields on and off word boundaries.
    emit([((0, 32, 0, 0), "i", -1), ((1, 31, 0, 0), "i", -(1 << 31) + 1), ((0, 1, 0, 0), "i", 1),
          ((0, 32, 0, 0), "i", 0x12345678), ((1, 21, 10, 0), "f", f32(-1048575.5))])
    rng = random.Random(20240611)
    for _ in range(60):
        emit([random_item(rng) for _ in range(rng.randint(1, 24))])


if __name__ == "__main__":
    main()
