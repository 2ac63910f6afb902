#!/usr/bin/env python3
"""An independent reader and writer of ".bdb" database files, written from the
file layout alone (struct and zlib, nothing of the engine), used by the
database tests to check the engine's reader and writer against it.

    bdb_reference.py write FILE [--compress]   writes a fixed sample database
                                               and prints its text dump
    bdb_reference.py dump FILE                 prints the text dump of FILE

The text dump: for every table "# " and its name, then the column names each
followed by ";", then per row every cell followed by ";" (ints "%i", floats
"%f", texts as they are, lists in parentheses with at most 16 elements
followed by ",..." when there are 16 or more).
"""
import struct
import sys
import zlib

START, DATA, END, INT, LIST_END, PACKED = (0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC,
                                           0xDDDDDDDD, 0xEEEEEEEE, 0xFFFFFFFF)
INT_T, FLOAT_T, STRING_T, FLIST_T, ILIST_T = 0, 1, 2, 10, 11


# ---------------------------------------------------------------- writing

def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def pad(n):
    return b'\0' * (-n % 4)


def chunk(ident, payload, name=None):
    head = u32(START) + u32(0) + u32(ident) + u32(0)
    if name is None:
        head += u32(0)
    else:
        raw = name.encode('latin-1') + b'\0'
        head += u32(1) + u32(len(raw)) + raw
    head += pad(len(head)) + u32(DATA)
    body = head + payload
    body += pad(len(body)) + u32(END)
    return body[:4] + u32(len(body)) + body[8:]


def int_item(v):
    return u32(INT) + u32(v)


def column_chunk(name, ident, ctype, cells):
    words = b''
    data = b''
    for cell in cells:
        if ctype == INT_T:
            words += struct.pack('<i', cell)
        elif ctype == FLOAT_T:
            words += struct.pack('<f', cell)
        elif ctype == STRING_T:
            raw = cell.encode('latin-1') + b'\0'
            words += u32(len(raw))
            data += raw
        else:
            words += u32(len(cell))
            fmt = '<i' if ctype == ILIST_T else '<f'
            data += b''.join(struct.pack(fmt, e) for e in cell)
    payload = chunk(36, u32(ident)) + chunk(33, u32(ctype), name) + chunk(34, words)
    if ctype in (STRING_T, FLIST_T, ILIST_T) and data:
        payload += chunk(35, u32(len(data)) + data)
    return chunk(32, payload, name)


def table_chunk(table):
    name, tid, max_col, columns, rows = table
    cols = b''.join(column_chunk(c[0], c[1], c[2], [r[i] for r in rows])
                    for i, c in enumerate(columns))
    payload = (chunk(21, u32(tid)) + chunk(17, u32(len(rows))) + chunk(22, u32(max_col))
               + chunk(18, int_item(len(columns)) + cols + u32(LIST_END)))
    return chunk(16, payload, name)


def database_bytes(max_table, tables, compress):
    body = chunk(2, u32(max_table)) + chunk(
        1, int_item(len(tables)) + b''.join(table_chunk(t) for t in tables) + u32(LIST_END))
    raw = chunk(0, body, 'brimlox database')
    if not compress:
        return raw
    packed = zlib.compress(raw)
    return u32(PACKED) + u32(len(raw)) + u32(len(packed)) + packed


# A sample database: (name, id, highest column id, columns, rows); a column
# is (name, id, type).
SAMPLE = (9, [
    ('Chevaux', 4, 40, [('ID', 0, INT_T), ('Nom', 12, STRING_T), ('Age', 3, INT_T),
                        ('Forme', 40, FLOAT_T), ('Gains_ilist', 7, ILIST_T),
                        ('Temps_flist', 8, FLIST_T)],
     [(3, 'Eclair', 4, 0.75, [1, -2, 300], [61.5, 62.25]),
      (1, '100% Pur-Sang', -7, -1.5, [], []),
      (8, '', 2147483647, 3.0e9, list(range(20)), [0.125] * 16),
      (2, 'S\xe9same', -2147483648, 0.0, [5], [])]),
    ('Vide', 9, 1, [('ID', 0, INT_T), ('Valeur', 1, INT_T)], []),
    ('Options', 0, 2, [('ID', 0, INT_T), ('Titre', 2, STRING_T), ('Volume', 1, FLOAT_T)],
     [(1, 'Zandrel', 0.5)]),
])


# ---------------------------------------------------------------- reading

class Reader:
    def __init__(self, data):
        if len(data) >= 12 and struct.unpack_from('<I', data, 0)[0] == PACKED:
            raw_size, packed_size = struct.unpack_from('<II', data, 4)
            data = zlib.decompress(data[12:12 + packed_size])
            if len(data) != raw_size:
                raise ValueError('inflated size differs')
        self.data = data

    def word(self, at):
        return struct.unpack_from('<I', self.data, at)[0]

    def chunk(self, at):
        """(id, name, payload start, payload end, next chunk offset)."""
        if self.word(at) != START:
            raise ValueError('no chunk at %d' % at)
        size, ident, _, has_name = struct.unpack_from('<IIII', self.data, at + 4)
        p = at + 20
        name = None
        if has_name:
            length = self.word(p)
            name = self.data[p + 4:p + 4 + length - 1].decode('latin-1')
            p += 4 + length
        p += -(p - at) % 4
        if self.word(p) != DATA:
            raise ValueError('no data marker at %d' % p)
        return ident, name, p + 4, at + size - 4, at + size

    def children(self, start, end):
        at = start
        while at + 4 <= end and self.word(at) == START:
            c = self.chunk(at)
            yield c
            at = c[4]


def read_database(data):
    r = Reader(data)
    _, _, start, end, _ = r.chunk(0)
    tables = []
    for ident, _, s, e, _ in r.children(start, end):
        if ident != 1:
            continue
        if r.word(s) != INT:
            raise ValueError('table count item')
        for tid, tname, ts, te, _ in r.children(s + 8, e):
            rows = 0
            columns = []
            for cid, _, cs, ce, _ in r.children(ts, te):
                if cid == 17:
                    rows = r.word(cs)
                elif cid == 18:
                    for _, cname, ks, ke, _ in r.children(cs + 8, ce):
                        columns.append(read_column(r, cname, ks, ke, rows))
            tables.append((tname, rows, columns))
    return tables


def read_column(r, name, start, end, rows):
    ctype, words, data = None, [], b''
    for ident, _, s, e, _ in r.children(start, end):
        if ident == 33:
            ctype = r.word(s)
        elif ident == 34:
            words = list(struct.unpack_from('<%dI' % rows, r.data, s)) if ctype in (
                INT_T, FLOAT_T, STRING_T, FLIST_T, ILIST_T) else []
        elif ident == 35:
            count = r.word(s)
            data = r.data[s + 4:s + 4 + count]
    cells = []
    at = 0
    for w in words:
        if ctype == INT_T:
            cells.append(struct.unpack('<i', u32(w))[0])
        elif ctype == FLOAT_T:
            cells.append(struct.unpack('<f', u32(w))[0])
        elif ctype == STRING_T:
            raw = data[at:at + w]
            if not raw.endswith(b'\0'):
                raise ValueError('text without terminator')
            cells.append(raw[:-1].decode('latin-1'))
            at += w
        else:
            fmt = '<%d%s' % (w, 'i' if ctype == ILIST_T else 'f')
            cells.append(list(struct.unpack_from(fmt, data, at)))
            at += 4 * w
    return name, ctype, cells


# ---------------------------------------------------------------- dump

def cell_text(ctype, cell):
    if ctype == INT_T:
        return '%i;' % cell
    if ctype == FLOAT_T:
        return '%f;' % cell
    if ctype == STRING_T:
        return cell + ';'
    if ctype in (FLIST_T, ILIST_T):
        fmt = '%i' if ctype == ILIST_T else '%f'
        text = ','.join(fmt % e for e in cell[:16])
        if len(cell) >= 16:
            text += ',...'
        return '(' + text + ');'
    return ''


def dump(tables):
    out = []
    for name, rows, columns in tables:
        out.append('# ' + name + '\n')
        out.append(''.join(c[0] + ';' for c in columns) + '\n')
        for i in range(rows):
            out.append(''.join(cell_text(c[1], c[2][i]) for c in columns) + '\n')
    return ''.join(out)


def sample_tables():
    """The sample in the reader's form, floats rounded to single precision."""
    tables = []
    for name, _, _, columns, rows in SAMPLE[1]:
        cols = []
        for i, (cname, _, ctype) in enumerate(columns):
            cells = [row[i] for row in rows]
            if ctype == FLOAT_T:
                cells = [struct.unpack('<f', struct.pack('<f', c))[0] for c in cells]
            elif ctype == FLIST_T:
                cells = [[struct.unpack('<f', struct.pack('<f', e))[0] for e in c] for c in cells]
            cols.append((cname, ctype, cells))
        tables.append((name, len(rows), cols))
    return tables


def main(argv):
    out = sys.stdout.buffer
    if len(argv) >= 3 and argv[1] == 'write':
        with open(argv[2], 'wb') as f:
            f.write(database_bytes(SAMPLE[0], SAMPLE[1], '--compress' in argv[3:]))
        out.write(dump(sample_tables()).encode('latin-1'))
        return 0
    if len(argv) == 3 and argv[1] == 'dump':
        with open(argv[2], 'rb') as f:
            out.write(dump(read_database(f.read())).encode('latin-1'))
        return 0
    sys.stderr.write(__doc__)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
