#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same program, for timing
the compiler against luac on two shapes written apart from the tuning:

    make_compile_tables.py LINES OUT.bnd OUT.lua SHAPE

SHAPE "roster" is a large data table of records: a few record classes (a
runner, a race, an owner) and functions that each fill a block of rows,
one row a line, a row being a new record whose fields are set from
constants (texts, ints, floats) and which is stored in its table; Lua
writes each row as one table constructor.

SHAPE "formulas" is expression-heavy code: functions of four int and two
float parameters computing long formulas into locals (products, sums,
quotients, remainders, masks, comparisons joined by && and ||
as guards), every line an assignment of a bracketed expression nested
three to five deep.

Names, numbers and words come from a seeded generator: a size gives the
same program every time. Only the compilers are timed on them: ints are
the script's 32 bits and Lua's 64."""
from make_compile_shapes import WORDS, Program, main, run

# --- roster -------------------------------------------------------------

RECORDS = [
    ("Runner", [("name", "szx"), ("sire", "szx"), ("age", "i32x"), ("rating", "i32x"),
                ("weight", "f32x"), ("wins", "i32x"), ("places", "i32x"), ("owner", "i32x"),
                ("speed", "f32x"), ("stamina", "f32x")]),
    ("Race", [("title", "szx"), ("course", "szx"), ("distance", "i32x"), ("prize", "i32x"),
              ("going", "i32x"), ("runners", "i32x"), ("weight", "f32x")]),
    ("Owner", [("name", "szx"), ("colours", "szx"), ("money", "i32x"), ("horses", "i32x"),
               ("share", "f32x"), ("trainer", "i32x")]),
]


def roster_head(p):
    bnd = ["// Generated roster: record classes and their tables, one row a line."]
    lua = ["-- Generated roster: record classes and their tables, one row a line."]
    for name, fields in RECORDS:
        bnd += ["class %s {" % name] + ["  var %s %s;" % (k, f) for f, k in fields] + ["};"]
        bnd += ["var %s g%ss[];" % (name, name), "var i32x g%sCount = 0;" % name]
        lua += ["g%ss = {}" % name, "g%sCount = 0" % name]
    bnd += [""]
    lua += [""]
    p.both(bnd, lua)
    p.rows = {name: 0 for name, _ in RECORDS}


def roster_value(p, kind):
    r = p.rng
    if kind == "szx":
        return '"%s"' % p.phrase(1, 3)
    if kind == "f32x":
        return "%d.%s" % (r.randint(0, 99), r.choice(["0", "25", "5", "75", "125"]))
    return str(r.randint(0, 20000))


def roster_block(p, n):
    r = p.rng
    name, fields = r.choice(RECORDS)
    p.both(["// %ss, block %d." % (name, n), "func void Fill%s%d() {" % (name, n),
            "  var %s r;" % name],
           ["-- %ss, block %d." % (name, n), "function Fill%s%d()" % (name, n)])
    for _ in range(r.randint(40, 120)):
        row = p.rows[name]
        p.rows[name] += 1
        values = [(f, roster_value(p, k)) for f, k in fields]
        p.both(["  r = new %s; " % name + " ".join("r.%s = %s;" % fv for fv in values) +
                " g%ss[%d] = r;" % (name, row)],
               ["  g%ss[%d] = { " % (name, row) + ", ".join("%s = %s" % fv for fv in values) + " }"])
    p.both(["  g%sCount = g%sCount + %d;" % (name, name, 1), "}", ""],
           ["  g%sCount = g%sCount + %d" % (name, name, 1), "end", ""])


def roster(lines):
    p = Program(733)
    roster_head(p)
    return run(p, lines, [roster_block])


# --- formulas -----------------------------------------------------------

INTS = ["a", "b", "c", "d", "t", "u", "v"]
FLOATS = ["x", "y", "s"]


def int_expr(p, depth):
    r = p.rng
    if depth == 0 or r.random() < 0.2:
        return r.choice(INTS) if r.random() < 0.7 else str(r.randint(1, 999))
    op = r.choice(["+", "-", "*", "*", "/", "%", "&", "|", "^"])
    left, right = int_expr(p, depth - 1), int_expr(p, depth - 1)
    if op in ("/", "%"):
        right = str(r.randint(2, 97))
    return "(%s %s %s)" % (left, op, right)


def both_int(p, depth):
    """An int expression in both languages: Lua divides ints with // and
    writes exclusive or as ~."""
    text = int_expr(p, depth)
    return text, text.replace(" / ", " // ").replace(" ^ ", " ~ ")


def float_expr(p, depth):
    r = p.rng
    if depth == 0 or r.random() < 0.2:
        return r.choice(FLOATS) if r.random() < 0.7 else "%d.%d" % (r.randint(0, 99), r.randint(0, 9))
    op = r.choice(["+", "-", "*", "*", "/"])
    right = float_expr(p, depth - 1)
    if op == "/":
        right = "%d.5" % r.randint(1, 9)
    return "(%s %s %s)" % (float_expr(p, depth - 1), op, right)


def condition(p):
    r = p.rng
    parts = []
    for _ in range(r.randint(2, 4)):
        parts.append("%s %s %s" % (r.choice(INTS), r.choice(["<", "<=", ">", ">=", "==", "!="]),
                                   r.choice(INTS + [str(r.randint(0, 500))])))
    bnd, lua = parts[0], parts[0].replace("!=", "~=")
    for part in parts[1:]:
        op = r.choice(["&&", "||"])
        bnd = "(%s %s %s)" % (bnd, op, part)
        lua = "(%s %s %s)" % (lua, "and" if op == "&&" else "or", part.replace("!=", "~="))
    return bnd, lua


def formulas_unit(p, n):
    r = p.rng
    fn = "%sFormula%d" % (p.word().capitalize(), n)
    what = p.phrase(3, 6).lower()
    p.both(["// %s: %s." % (fn, what),
            "func i32x %s(i32x a, i32x b, i32x c, i32x d, f32x x, f32x y) {" % fn,
            "  var i32x t, u, v;", "  var f32x s;",
            "  t = 0; u = 0; v = 0; s = 0.0;"],
           ["-- %s: %s." % (fn, what),
            "function %s(a, b, c, d, x, y)" % fn,
            "  local t, u, v, s",
            "  t = 0; u = 0; v = 0; s = 0.0"])
    for _ in range(r.randint(5, 14)):
        kind = r.random()
        if kind < 0.55:
            target = r.choice(["t", "u", "v"])
            bnd, lua = both_int(p, r.randint(3, 5))
            p.both(["  %s = %s;" % (target, bnd)], ["  %s = %s" % (target, lua)])
        elif kind < 0.8:
            text = float_expr(p, r.randint(3, 5))
            p.both(["  s = %s;" % text], ["  s = %s" % text])
        else:
            cb, cl = condition(p)
            bnd, lua = both_int(p, r.randint(2, 4))
            target = r.choice(["t", "u", "v"])
            p.both(["  if %s %s = %s;" % (cb if cb.startswith("(") else "(%s)" % cb, target, bnd)],
                   ["  if %s then %s = %s end" % (cl, target, lua)])
    p.both(["  return t + u + v;", "}", ""], ["  return t + u + v", "end", ""])


def formulas(lines):
    p = Program(919)
    p.both(["// Generated formulas: long int and float expressions over parameters.", ""],
           ["-- Generated formulas: long int and float expressions over parameters.", ""])
    return run(p, lines, [formulas_unit])


SHAPES = {"roster": roster, "formulas": formulas}

if __name__ == "__main__":
    main("make_compile_tables.py", SHAPES)
