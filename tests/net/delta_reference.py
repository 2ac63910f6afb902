#!/usr/bin/env python3
"""An independent reader of database synchronisation deltas, written from
the layout alone (struct and zlib, nothing of the engine), used by the
network tests to check what the engine puts on the wire.

    delta_reference.py FILE COLUMN=TYPE ...

The delta carries no column types, so they are given: i int, f float,
s text, il int list, fl float list. Prints, one item a line:

    tables K
    table NAME
    deleted KEY ...        (chunk 19, when present)
    added KEY ...          (chunk 20, when present)
    rows R                 (chunk 17, when present)
    columns C              (chunk 18)
    column NAME VALUE ...  (lists as [a,b])

and exits with 1 on anything that does not follow the layout.
"""
import struct
import sys
import zlib

START, DATA, END, INT, LIST_END, PACKED = (0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC,
                                           0xDDDDDDDD, 0xEEEEEEEE, 0xFFFFFFFF)


class Bad(Exception):
    pass


def word(data, at):
    if at + 4 > len(data):
        raise Bad('past the end at %d' % at)
    return struct.unpack_from('<I', data, at)[0]


def chunk(data, at):
    """(id, name, payload start, chunk end) of the chunk at offset at."""
    if word(data, at) != START:
        raise Bad('no chunk at %d' % at)
    size, ident, _, flag = (word(data, at + 4), word(data, at + 8),
                            word(data, at + 12), word(data, at + 16))
    p = at + 20
    name = None
    if flag == 1:
        n = word(data, p)
        raw = data[p + 4:p + 4 + n]
        if n == 0 or len(raw) != n or raw[-1] != 0:
            raise Bad('bad chunk name at %d' % at)
        name = raw[:-1].decode('latin-1')
        p += 4 + n
    p += -(p - at) % 4
    if word(data, p) != DATA or word(data, at + size - 4) != END:
        raise Bad('bad chunk markers at %d' % at)
    return ident, name, p + 4, at + size


def children(data, p, end):
    while p < end - 4 and word(data, p) == START:
        c = chunk(data, p)
        yield c
        p = c[3]


def int_item(data, p):
    if word(data, p) != INT:
        raise Bad('no int item at %d' % p)
    return word(data, p + 4), p + 8


def list_end(data, p):
    if word(data, p) != LIST_END:
        raise Bad('no end of list at %d' % p)
    return p + 4


def value(data, p, kind):
    if kind == 'i':
        return str(struct.unpack_from('<i', data, p)[0]), p + 4
    if kind == 'f':
        return '%g' % struct.unpack_from('<f', data, p)[0], p + 4
    if kind == 's':
        n = word(data, p)
        raw = data[p + 4:p + 4 + n]
        if n == 0 or raw[-1] != 0:
            raise Bad('bad text at %d' % p)
        return raw[:-1].decode('latin-1'), p + 4 + n
    n = word(data, p)
    fmt = '<%d%s' % (n, 'i' if kind == 'il' else 'f')
    items = struct.unpack_from(fmt, data, p + 4)
    shown = [str(v) if kind == 'il' else '%g' % v for v in items]
    return '[' + ','.join(shown) + ']', p + 4 + 4 * n


def table(data, ident, name, p, end, types, out):
    if ident != 16:
        raise Bad('table chunk id %d' % ident)
    out.append('table ' + name)
    rows = None
    order = []
    for cid, _, q, cend in children(data, p, end):
        order.append(cid)
        if cid in (19, 20):
            n, q = int_item(data, q)
            keys = [word(data, q + 4 * i) for i in range(n)]
            list_end(data, q + 4 * n)
            out.append(('deleted ' if cid == 19 else 'added ') + ' '.join(map(str, keys)))
        elif cid == 17:
            rows = word(data, q)
            out.append('rows %d' % rows)
        elif cid == 18:
            n, q = int_item(data, q)
            out.append('columns %d' % n)
            for _ in range(n):
                colid, colname, r, colend = chunk(data, q)
                if colid != 32:
                    raise Bad('column chunk id %d' % colid)
                (vid, _, v, _), = list(children(data, r, colend))
                if vid != 34:
                    raise Bad('values chunk id %d' % vid)
                shown = []
                for _ in range(rows):
                    text, v = value(data, v, types[colname])
                    shown.append(text)
                out.append('column %s %s' % (colname, ' '.join(shown)))
                q = colend
            list_end(data, q)
        else:
            raise Bad('chunk %d in a table' % cid)
    if order != [c for c in (19, 20, 17, 18) if c in order] or (17 in order) != (18 in order):
        raise Bad('table children out of order: %s' % order)


def main():
    data = open(sys.argv[1], 'rb').read()
    types = dict(arg.split('=') for arg in sys.argv[2:])
    if word(data, 0) == PACKED:
        raw_size = word(data, 4)
        data = zlib.decompress(data[12:12 + word(data, 8)])
        if len(data) != raw_size:
            raise Bad('inflated size')
    ident, name, p, end = chunk(data, 0)
    if ident != 0 or name is not None:
        raise Bad('root chunk')
    (lid, _, q, _), = list(children(data, p, end))
    if lid != 1:
        raise Bad('table list chunk id %d' % lid)
    k, q = int_item(data, q)
    out = ['tables %d' % k]
    for _ in range(k):
        tid, tname, r, tend = chunk(data, q)
        table(data, tid, tname, r, tend, types, out)
        q = tend
    list_end(data, q)
    print('\n'.join(out))


if __name__ == '__main__':
    try:
        main()
    except (Bad, struct.error, zlib.error, KeyError, ValueError) as e:
        print('bad delta: %s' % e, file=sys.stderr)
        sys.exit(1)
