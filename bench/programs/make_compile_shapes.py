#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same program, for timing
the compiler against luac on code of other shapes than the game-shaped
units of make_compile_input.py:

    make_compile_shapes.py LINES OUT.bnd OUT.lua SHAPE

SHAPE "texts" is the code of screens and their languages: for each screen,
globals with their first values, a lookup of its texts by key and language
(an if/else-if chain over text compares returning literals), the messages
of its events (texts joined with numbers) and its layout (a call a line
with a text, a looked-up text and four numbers). Most of its bytes are
text literals; its code is mostly pushes and calls.

SHAPE "kernels" is generated number code: integer mixing functions (loops
over products, masks, xors and remainders), float functions of long
expressions over many locals with square roots and clamps, and unrolled
4x4 float products (sixteen sums of four products). Expressions are drawn
from a small grammar to depths of two to four, so lines are long and
each makes many instructions.

Names, numbers and words come from a seeded generator: a size gives the
same program every time. Divisors are nonzero constants, so both programs
run; ints are the script's 32 bits and Lua's 64, so they compute other
values past 2^31 (only the compiler is timed here)."""
import random
import sys

WORDS = ["stable", "horse", "race", "meeting", "prize", "trainer", "jockey", "week",
         "season", "track", "owner", "entry", "result", "odds", "bet", "paddock",
         "groom", "vet", "feed", "stall", "saddle", "colt", "filly", "mare",
         "stallion", "autumn", "spring", "derby", "handicap", "claim", "sale",
         "auction", "loan", "bank", "staff", "building", "plan", "form", "pace",
         "distance", "going", "weight", "draw", "start", "finish", "photo"]


class Program:
    """The two programs side by side: each unit appends to both."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.bnd = []
        self.lua = []

    def both(self, bnd, lua):
        self.bnd += bnd
        self.lua += lua

    def phrase(self, low, high):
        r = self.rng
        words = [r.choice(WORDS) for _ in range(r.randint(low, high))]
        words[0] = words[0].capitalize()
        return " ".join(words)

    def word(self):
        return self.rng.choice(WORDS)


def run(p, lines, units):
    """Appends units drawn in turn from units until the source has lines."""
    n = 0
    while len(p.bnd) < lines:
        p.rng.choice(units)(p, n)
        n += 1
    return p.bnd, p.lua


def main(tool, shapes):
    """The command line of a generator: LINES OUT.bnd OUT.lua SHAPE."""
    if len(sys.argv) != 5 or sys.argv[4] not in shapes:
        sys.exit("usage: %s LINES OUT.bnd OUT.lua %s" % (tool, "|".join(shapes)))
    bnd, lua = shapes[sys.argv[4]](int(sys.argv[1]))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(bnd) + "\n")
    with open(sys.argv[3], "w") as f:
        f.write("\n".join(lua) + "\n")


# --- texts --------------------------------------------------------------

def texts_head(p):
    p.both(["// Generated screens: their texts in three languages, their",
            "// event messages and their layouts.",
            "extern func szx itoa(i32x v);",
            "extern func i32x strlen(szx text);",
            "extern func i32x Place(szx id, szx text, i32x x, i32x y, i32x w, i32x h);",
            "var i32x gLanguage = 0;",
            ""],
           ["-- Generated screens: their texts in three languages, their",
            "-- event messages and their layouts.",
            "local function Place(id, text, x, y, w, h) return #text + x + y + w + h end",
            "local gLanguage = 0",
            ""])


def texts_screen(p, n):
    r = p.rng
    keys = r.sample(WORDS, r.randint(6, 12))
    title, rows, scale = p.phrase(2, 4), r.randint(5, 40), r.randint(4, 20) * 0.125
    about = p.phrase(3, 6).lower()
    p.both(["// Screen %d: %s." % (n, about),
            'var szx gScreen%dTitle = "%s %d";' % (n, title, n),
            "var i32x gScreen%dRows = %d;" % (n, rows),
            "var f32x gScreen%dScale = %s;" % (n, scale),
            "",
            "// The text of key in language lang (0 English, 1 French, 2 German).",
            "func szx Screen%dText(szx key, i32x lang) {" % n],
           ["-- Screen %d: %s." % (n, about),
            'gScreen%dTitle = "%s %d"' % (n, title, n),
            "gScreen%dRows = %d" % (n, rows),
            "gScreen%dScale = %s" % (n, scale),
            "",
            "-- The text of key in language lang (0 English, 1 French, 2 German).",
            "function Screen%dText(key, lang)" % n])
    for i, key in enumerate(keys):
        en, fr, de = p.phrase(2, 7), p.phrase(2, 7), p.phrase(2, 7)
        p.both(['  %sif (key == "%s") {' % ("} else " if i else "", key),
                '    if (lang == 1) return "%s";' % fr,
                '    if (lang == 2) return "%s";' % de,
                '    return "%s";' % en],
               ['  %sif key == "%s" then' % ("else" if i else "", key),
                '    if lang == 1 then return "%s" end' % fr,
                '    if lang == 2 then return "%s" end' % de,
                '    return "%s"' % en])
    p.both(["  }", '  return "?" + key;', "}", ""],
           ["  end", '  return "?" .. key', "end", ""])
    return keys


def texts_events(p, n):
    r = p.rng
    p.both(["/* The line the news shows for event code of screen %d:" % n,
            "   who did it and for how much. */",
            "func szx Screen%dEvent(i32x code, szx who, i32x amount) {" % n],
           ["--[[ The line the news shows for event code of screen %d:" % n,
            "   who did it and for how much. ]]",
            "function Screen%dEvent(code, who, amount)" % n])
    for code in range(1, r.randint(4, 9)):
        a, b = p.phrase(1, 4).lower(), p.phrase(1, 3).lower()
        p.both(['  if (code == %d) return who + " %s " + itoa(amount) + " %s";' % (code, a, b)],
               ['  if code == %d then return who .. " %s " .. tostring(amount) .. " %s" end' % (code, a, b)])
    p.both(['  return who + ": " + itoa(code);', "}", ""],
           ['  return who .. ": " .. tostring(code)', "end", ""])


def texts_layout(p, n, keys):
    r = p.rng
    top = r.randint(20, 60)
    p.both(["// Lays out screen %d, a row a line; the count of rows placed." % n,
            "func i32x Screen%dLayout(i32x lang) {" % n,
            "  var i32x y, placed;",
            "  y = %d; placed = 0;" % top],
           ["-- Lays out screen %d, a row a line; the count of rows placed." % n,
            "function Screen%dLayout(lang)" % n,
            "  local y, placed",
            "  y = %d; placed = 0" % top])
    for key in keys:
        x, w, h = r.randint(4, 300), r.randint(40, 400), r.randint(12, 24)
        line = ('  placed = placed + Place("s%d.%s", Screen%dText("%s", lang), %d, y, %d, %d); y = y + %d'
                % (n, key, n, key, x, w, h, h + r.randint(2, 6)))
        p.both([line + ";"], [line])
    limit = r.randint(8, 30)
    p.both(["  if (strlen(gScreen%dTitle) > %d) placed = placed + 1;" % (n, limit),
            "  return placed;", "}", ""],
           ["  if #gScreen%dTitle > %d then placed = placed + 1 end" % (n, limit),
            "  return placed", "end", ""])


def texts(lines):
    p = Program(61)
    texts_head(p)
    n = 0
    while len(p.bnd) < lines:
        keys = texts_screen(p, n)
        texts_events(p, n)
        texts_layout(p, n, keys)
        n += 1
    return p.bnd, p.lua


# --- kernels ------------------------------------------------------------

class Expr:
    """An expression drawn from a small grammar, written in both languages."""

    def __init__(self, rng, names, floats):
        self.rng = rng
        self.names = names
        self.floats = floats

    def leaf(self):
        r = self.rng
        if r.random() < 0.7:
            name = r.choice(self.names)
            return name, name
        if self.floats:
            text = "%d.%s" % (r.randint(0, 99), r.choice(["0", "25", "5", "75", "125"]))
        else:
            text = str(r.randint(1, 999))
        return text, text

    def draw(self, depth):
        r = self.rng
        if depth == 0 or r.random() < 0.2:
            return self.leaf()
        a, b = self.draw(depth - 1), self.draw(depth - 1)
        if self.floats:
            op = r.choice(["+", "-", "*", "*", "/c", "sqrt"])
        else:
            op = r.choice(["+", "-", "*", "^", "&", "|", "%c", "/c"])
        if op == "sqrt":
            return "sqrt(fabs(%s) + 1.0)" % a[0], "math.sqrt(math.abs(%s) + 1.0)" % a[1]
        if op in ("/c", "%c"):
            # Divided by a nonzero constant only.
            k = ("%d.5" % r.randint(1, 9)) if self.floats else str(r.randint(2, 97))
            bop, lop = ("/", "/") if self.floats else (op[0], "//" if op == "/c" else "%")
            return "(%s %s %s)" % (a[0], bop, k), "(%s %s %s)" % (a[1], lop, k)
        lop = "~" if op == "^" else op
        return "(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], lop, b[1])


def kernels_head(p):
    p.both(["// Generated number kernels: integer mixing, float expressions and",
            "// unrolled matrix products.",
            "extern func f32x sqrt(f32x x);",
            "extern func f32x fabs(f32x x);",
            "var i32x gSeed = 17;",
            ""],
           ["-- Generated number kernels: integer mixing, float expressions and",
            "-- unrolled matrix products.",
            "local gSeed = 17",
            ""])


def kernels_mix(p, n):
    r = p.rng
    names = ["a", "b", "c", "h", "k", "i"]
    e = Expr(r, names, False)
    rounds, seed = r.randint(4, 16), r.randint(1, 65535)
    p.both(["// Mixes three words into one, %d rounds." % rounds,
            "func i32x Mix%d(i32x a, i32x b, i32x c) {" % n,
            "  var i32x h, k, i;",
            "  h = a ^ %d; k = b; i = 0;" % seed,
            "  while (i < %d) {" % rounds],
           ["-- Mixes three words into one, %d rounds." % rounds,
            "function Mix%d(a, b, c)" % n,
            "  local h, k, i",
            "  h = a ~ %d; k = b; i = 0" % seed,
            "  while i < %d do" % rounds])
    for _ in range(r.randint(2, 5)):
        target = r.choice(["h", "k", "c"])
        bx, lx = e.draw(r.randint(2, 4))
        p.both(["    %s = %s;" % (target, bx)], ["    %s = %s" % (target, lx)])
    cond = r.randint(100, 9999)
    p.both(["    if ((h & %d) > %d) {" % (cond, cond // 2),
            "      h = h / 2;",
            "    } else {",
            "      h = h * 8 + k;",
            "    }",
            "    i = i + 1;",
            "  }",
            "  return h & 65535;",
            "}", ""],
           ["    if (h & %d) > %d then" % (cond, cond // 2),
            "      h = h // 2",
            "    else",
            "      h = h * 8 + k",
            "    end",
            "    i = i + 1",
            "  end",
            "  return h & 65535",
            "end", ""])


def kernels_float(p, n):
    r = p.rng
    count = r.randint(4, 9)
    names = ["x", "y", "z"] + ["t%d" % k for k in range(count)]
    e = Expr(r, names, True)
    limit = r.randint(10, 500)
    p.both(["// A float function of %d steps over its locals." % count,
            "func f32x Flow%d(f32x x, f32x y, f32x z) {" % n,
            "  var f32x %s;" % ", ".join(names[3:])],
           ["-- A float function of %d steps over its locals." % count,
            "function Flow%d(x, y, z)" % n,
            "  local %s" % ", ".join(names[3:])])
    for k in range(count):
        # Each step reads only what is set by then.
        e.names = names[:3 + k]
        bx, lx = e.draw(r.randint(2, 4))
        p.both(["  t%d = %s;" % (k, bx)], ["  t%d = %s" % (k, lx)])
        if r.random() < 0.3:
            p.both(["  if (t%d > %d.0) t%d = %d.0;" % (k, limit, k, limit)],
                   ["  if t%d > %d.0 then t%d = %d.0 end" % (k, limit, k, limit)])
    p.both(["  return t%d + t0 * 0.5;" % (count - 1), "}", ""],
           ["  return t%d + t0 * 0.5" % (count - 1), "end", ""])


def kernels_matrix(p, n):
    r = p.rng
    scale = r.randint(1, 16) * 0.25
    p.both(["// The product of two 4x4 matrices held in records, scaled by %s." % scale,
            "class Mat%d {" % n,
            "  var f32x %s;" % ", ".join("m%d%d" % (i, j) for i in range(4) for j in range(4)),
            "};",
            "func void Product%d(Mat%d a, Mat%d b, Mat%d out) {" % (n, n, n, n)],
           ["-- The product of two 4x4 matrices held in records, scaled by %s." % scale,
            "function Product%d(a, b, out)" % n])
    for i in range(4):
        for j in range(4):
            terms = " + ".join("a.m%d%d * b.m%d%d" % (i, k, k, j) for k in range(4))
            p.both(["  out.m%d%d = (%s) * %s;" % (i, j, terms, scale)],
                   ["  out.m%d%d = (%s) * %s" % (i, j, terms, scale)])
    p.both(["}", ""], ["end", ""])


def kernels(lines):
    p = Program(83)
    kernels_head(p)
    return run(p, lines, [kernels_mix, kernels_float, kernels_float, kernels_matrix])


SHAPES = {"texts": texts, "kernels": kernels}

if __name__ == "__main__":
    main("make_compile_shapes.py", SHAPES)
