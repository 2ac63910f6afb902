#!/usr/bin/env python3
"""Writes seed inputs for fuzz_scene_reader into the folder given (default
scene-seeds/): small scene files with every section, plain and
zlib-compressed."""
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


def count(value):
    return struct.pack("<Ii", 0xDDDDDDDD, value)


END = struct.pack("<I", 0xEEEEEEEE)


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def text(value):
    raw = value.encode() + b"\0"
    return count(len(raw)) + raw + END


def vertices(points, normals=False):
    out = b""
    for p in points:
        out += floats(*p)
        if normals:
            out += floats(0, 1, 0)
        out += struct.pack("<I", 0xFFFFFFFF) + floats(0.5, 0.5)
    return out


def faces(*indices):
    return struct.pack("<%dH" % len(indices), *indices)


TRI = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]


def root(*sections):
    return chunk(0, "Mesh export v1.0", b"".join(sections))


def meshes():
    element = chunk(32, None, chunk(36, None, b"") + chunk(35, None, ints(0))
                    + chunk(34, None, count(3) + vertices(TRI, True) + END)
                    + chunk(33, None, count(1) + faces(0, 1, 2) + END))
    mesh = chunk(16, "box", chunk(17, None, floats(1, 2, 3)) + chunk(18, None, floats(0, 0, 0))
                 + chunk(19, None, floats(1, 1, 0)) + chunk(20, None, count(1) + element + END)
                 + chunk(21, None, count(1) + ints(0) + END))
    return chunk(1, None, count(2) + mesh + mesh + END)


def textures_materials():
    frame = chunk(66, None, chunk(69, None, text("a.tga")) + chunk(68, None, b""))
    textures = chunk(2, None, count(2) + chunk(65, "t", count(1) + frame + END)
                     + chunk(64, None, text("b.tga")) + END)
    stage = chunk(144, None, chunk(145, None, ints(1)) + chunk(146, None, ints(3))
                  + chunk(147, None, ints(0x04030201)))
    materials = chunk(3, None, count(2)
                      + chunk(48, "m0", chunk(49, None, ints(5)) + chunk(51, None, ints(0)) + chunk(52, None, ints(1)))
                      + chunk(48, "m1", chunk(53, None, count(2) + stage + stage + END)) + END)
    return textures + materials


def spline():
    body = chunk(81, None, floats(80))
    for ident in range(84, 90):
        body += chunk(ident, None, count(3) + floats(*range(9)) + END)
    body += chunk(90, None, count(1) + floats(10) + END)
    body += chunk(96, None, count(1) + chunk(224, "ROUTE_PAVES", floats(5)) + END)
    return chunk(4, None, body)


def actors_lights():
    obj = chunk(112, "o", chunk(113, None, ints(1)) + chunk(114, None, floats(1, 2, 3)) + chunk(115, None, floats(2)))
    sector = chunk(96, "s", chunk(97, None, floats(1, 2, 3)) + chunk(98, None, floats(1)) + chunk(99, None, count(1) + obj + END))
    light = chunk(160, "l", chunk(161, None, ints(2)) + b"".join(chunk(i, None, floats(1, 2, 3)) for i in range(162, 167)))
    return (chunk(5, None, count(1) + chunk(128, "sample", b"") + END)
            + chunk(6, None, count(1) + sector + END) + chunk(7, None, count(1) + light + END))


def animations():
    props = chunk(178, None, count(3) + chunk(225, "i", ints(1)) + chunk(226, "f", floats(1))
                  + chunk(224, "t", ints(3) + b"ab\0") + END)
    items = chunk(209, None, count(1) + chunk(32, None, chunk(35, None, ints(0)) + chunk(37, None, ints(3))) + END)
    data = (chunk(213, None, count(2) + faces(0, 1, 2, 2, 1, 0) + END)
            + chunk(212, None, count(6 * 24) + vertices(TRI + TRI) + END))
    frames_module = chunk(208, "legs", items + data + chunk(211, None, ints(1, 1)) + chunk(210, None, ints(3, 3))
                          + chunk(215, None, count(1) + ints(0) + END))
    matrices = floats(*([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] * 2))
    matrix_module = chunk(208, "body", chunk(214, None, matrices)
                          + chunk(213, None, count(1) + faces(0, 1, 2) + END)
                          + chunk(212, None, count(3 * 24) + vertices(TRI) + END)
                          + items + chunk(211, None, ints(1)) + chunk(210, None, ints(3)))
    level = chunk(192, None, chunk(193, None, ints(1)) + chunk(194, None, floats(24))
                  + chunk(195, None, floats(0, 0, 0, 1, 1, 1))
                  + chunk(196, None, count(2) + floats(0, 0, 0, 1, 0, 0) + END)
                  + chunk(197, None, count(2) + frames_module + matrix_module + END))
    animation = chunk(176, "anim", chunk(180, "second", b"") + chunk(179, None, floats(2)) + props
                      + chunk(177, None, count(1) + level + END))
    still = chunk(176, "still", chunk(177, None, count(1) + chunk(192, None, chunk(196, None, count(1) + floats(1, 2, 3) + END)
                                                                    + chunk(197, None, count(1) + matrix_module + END)) + END))
    return chunk(8, None, count(2) + animation + still + END)


def placements_names_paths_table():
    grid = chunk(34, None, ints(2, 2, 2) + floats(*([0.0] * 24))) + chunk(36, None, floats(0, 0, 0)) + chunk(37, None, floats(1, 1, 1))
    places = chunk(17, None, count(2) + chunk(32, None, chunk(33, None, floats(*([1.0] * 16))) + chunk(35, None, ints(0)))
                   + chunk(32, None, grid + chunk(35, None, ints(0))) + END)
    sets = chunk(9, None, count(1) + chunk(16, "absent.msh", chunk(18, None, count(1) + chunk(48, "anim", b"") + END) + places) + END)
    names = chunk(10, None, count(1) + chunk(48, "list", count(1) + chunk(49, "a", b"") + END) + END)
    paths = chunk(11, None, count(1) + chunk(64, "p", chunk(68, "q", b"") + chunk(65, None, ints(1))
                                             + chunk(66, None, count(1) + floats(1, 2, 3) + END)
                                             + chunk(67, None, count(1) + chunk(225, "k", ints(1)) + END)) + END)
    table = chunk(240, None, chunk(241, None, count(2) + ints(1, 2) + END) + chunk(242, None, count(1) + ints(3) + END))
    return sets + names + paths + table


def packed(container):
    data = zlib.compress(container)
    return struct.pack("<III", 0xFFFFFFFF, len(container), len(data)) + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "scene-seeds"
    os.makedirs(out, exist_ok=True)
    full = root(meshes(), textures_materials(), spline(), actors_lights(), animations(), placements_names_paths_table())
    seeds = {
        "empty": root(),
        "meshes": root(meshes(), textures_materials()),
        "spline": root(spline()),
        "animations": root(animations(), textures_materials()),
        "full": full,
        "full-packed": packed(full),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".msh"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
