#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same program, for timing
the compiler against luac on shapes written apart from the ones it was
tuned on (make_compile_input.py, make_compile_shapes.py):

    make_compile_heldout.py LINES OUT.bnd OUT.lua SHAPE

SHAPE "screens" is code of game screens: per screen a class holding its
state, the handles of its widgets, a message and an interface binding its
events, a key handler (an if/else-if chain over key codes calling the
screen's actions), a draw function (widget calls with texts built from
numbers, a loop over the visible rows), actions that move the selection
and post the message.

SHAPE "content" is game content as tables: record classes of many fields
(texts, ints, floats), a maker per record class filling every field with
constants row after row, rows written as calls of constants, and global
tables of numbers filled one element a line.

SHAPE "exprs" is expression code of the rules: long conditions (compares
joined by && and ||, fully bracketed), sums of products over locals, array
elements and record fields, int and float mixed through conversions,
nested calls of small helpers inside expressions.

SHAPE "accessors" is a great many small functions: one-line getters,
setters and predicates over the fields of a few records and over global
tables, each its own function (and so its own function type and name).

Names, numbers and words come from a seeded generator: a size gives the
same program every time. The two programs mean the same where the two
languages allow; only the compilers are timed on them."""
from make_compile_shapes import WORDS, Program, main, run

KEYS = [("KEY_UP", 38), ("KEY_DOWN", 40), ("KEY_LEFT", 37), ("KEY_RIGHT", 39),
        ("KEY_RETURN", 13), ("KEY_ESCAPE", 27), ("KEY_SPACE", 32), ("KEY_PAGE_UP", 33),
        ("KEY_PAGE_DOWN", 34), ("KEY_A", 65), ("KEY_B", 66), ("KEY_S", 83), ("KEY_D", 68)]


# --- screens ------------------------------------------------------------

def screens_head(p):
    p.both(["// Generated screens: state, widgets, key handlers, drawing and actions."] +
           ["var i32x %s = %d;" % k for k in KEYS] +
           ["class Gui_Component;",
            "extern func i32x Gui_Post(Gui_Component target, szx name, ..);",
            "extern func szx itoa(i32x v);",
            "extern func szx ftoa(f32x v);",
            "extern func Gui_Component Button(szx id, szx text, i32x x, i32x y, i32x w, i32x h);",
            "extern func void Label(Gui_Component c, szx text);",
            "extern func void Show(Gui_Component c, i32x on);",
            "extern func void Line(szx text);",
            "var i32x gScreen = 0;",
            "var i32x gFrame = 0;",
            ""],
           ["-- Generated screens: state, widgets, key handlers, drawing and actions."] +
           ["local %s = %d" % k for k in KEYS] +
           ["local function Button(id, text, x, y, w, h) return { id = id, text = text } end",
            "local function Label(c, text) c.text = text end",
            "local function Show(c, on) c.on = on end",
            "local function Line(text) end",
            "local function Post(c, name, ...) end",
            "local gScreen = 0",
            "local gFrame = 0",
            ""])


def screens_unit(p, n):
    r = p.rng
    s = "Screen%d" % n
    fields = ["sel", "top", "rows", "mode", "count", "money"] + ["v%d" % k for k in range(r.randint(2, 6))]
    widgets = ["w%d" % k for k in range(r.randint(4, 9))]
    keys = r.sample(KEYS, r.randint(5, 10))
    title = p.phrase(2, 4)
    p.both(["// %s: %s." % (s, p.phrase(3, 7).lower()),
            "class %sState {" % s] +
           ["  var i32x %s;" % f for f in fields] +
           ["  var f32x scale;", "  var szx title;", "};",
            "var %sState g%s;" % (s, s),
            "var Gui_Component g%sRoot;" % s] +
           ["var Gui_Component g%s_%s;" % (s, w) for w in widgets] +
           ["message %sChanged(i32x sel, szx what);" % s, ""],
           ["-- %s: %s." % (s, p.phrase(3, 7).lower()),
            "function New%sState()" % s,
            "  return {"] +
           ["    %s = 0," % f for f in fields] +
           ["    scale = 0.0,", '    title = "",', "  }", "end",
            "g%s = New%sState()" % (s, s),
            "g%sRoot = nil" % s] +
           ["g%s_%s = nil" % (s, w) for w in widgets] +
           [""])
    # Actions: move the selection, change the mode, post the change.
    rows = r.randint(8, 40)
    p.both(["// Moves the selection of %s by step, kept within its rows." % s,
            "func void %sMove(i32x step) {" % s,
            "  var %sState st;" % s,
            "  st = g%s;" % s,
            "  st.sel = st.sel + step;",
            "  if (st.sel < 0) st.sel = 0;",
            "  if (st.sel >= st.rows) st.sel = st.rows - 1;",
            "  if (st.sel < st.top) st.top = st.sel;",
            "  if (st.sel >= st.top + %d) st.top = st.sel - %d;" % (rows, rows - 1),
            '  g%sRoot << %sChanged(st.sel, "move");' % (s, s),
            "}",
            "",
            "func void %sMode(i32x mode) {" % s,
            "  g%s.mode = mode;" % s,
            '  Line("%s: mode " + itoa(mode) + " of " + g%s.title);' % (title, s),
            '  g%sRoot << %sChanged(g%s.sel, "mode");' % (s, s, s),
            "}",
            ""],
           ["-- Moves the selection of %s by step, kept within its rows." % s,
            "function %sMove(step)" % s,
            "  local st",
            "  st = g%s" % s,
            "  st.sel = st.sel + step",
            "  if st.sel < 0 then st.sel = 0 end",
            "  if st.sel >= st.rows then st.sel = st.rows - 1 end",
            "  if st.sel < st.top then st.top = st.sel end",
            "  if st.sel >= st.top + %d then st.top = st.sel - %d end" % (rows, rows - 1),
            '  Post(g%sRoot, "%sChanged", st.sel, "move")' % (s, s),
            "end",
            "",
            "function %sMode(mode)" % s,
            "  g%s.mode = mode" % s,
            '  Line("%s: mode " .. tostring(mode) .. " of " .. g%s.title)' % (title, s),
            '  Post(g%sRoot, "%sChanged", g%s.sel, "mode")' % (s, s, s),
            "end",
            ""])
    # The key handler.
    p.both(["// The keys %s answers; 1 when the key was taken." % s,
            "func i32x %sKey(i32x key) {" % s],
           ["-- The keys %s answers; 1 when the key was taken." % s,
            "function %sKey(key)" % s])
    for i, (name, _) in enumerate(keys):
        act = r.randint(0, 3)
        if act == 0:
            bact, lact = "%sMove(%d);" % (s, r.choice([-1, 1, -5, 5])), None
            lact = bact[:-1]
        elif act == 1:
            bact = "%sMode(%d);" % (s, r.randint(0, 4))
            lact = bact[:-1]
        elif act == 2:
            f = r.choice(fields)
            bact = "g%s.%s = g%s.%s + %d;" % (s, f, s, f, r.randint(1, 9))
            lact = bact[:-1]
        else:
            bact = "gScreen = %d;" % r.randint(0, 40)
            lact = bact[:-1]
        p.both(["  %sif (key == %s) {" % ("} else " if i else "", name), "    " + bact],
               ["  %sif key == %s then" % ("else" if i else "", name), "    " + lact])
    p.both(["  } else {", "    return 0;", "  }", "  return 1;", "}", ""],
           ["  else", "    return 0", "  end", "  return 1", "end", ""])
    # Drawing: the widgets' texts, then the visible rows.
    p.both(["// Draws %s: its widgets' texts, then its visible rows." % s,
            "func void %sDraw() {" % s,
            "  var i32x i, y;",
            "  var %sState st;" % s,
            "  st = g%s;" % s],
           ["-- Draws %s: its widgets' texts, then its visible rows." % s,
            "function %sDraw()" % s,
            "  local i, y",
            "  local st",
            "  st = g%s" % s])
    for w in widgets:
        f = r.choice(fields)
        text = p.phrase(1, 3)
        if r.random() < 0.5:
            p.both(['  Label(g%s_%s, "%s " + itoa(st.%s));' % (s, w, text, f)],
                   ['  Label(g%s_%s, "%s " .. tostring(st.%s))' % (s, w, text, f)])
        else:
            p.both(['  Label(g%s_%s, "%s: " + ftoa(st.scale * %d.5) + " (" + itoa(st.%s) + ")");'
                    % (s, w, text, r.randint(1, 9), f)],
                   ['  Label(g%s_%s, "%s: " .. tostring(st.scale * %d.5) .. " (" .. tostring(st.%s) .. ")")'
                    % (s, w, text, r.randint(1, 9), f)])
    x0, h = r.randint(10, 200), r.randint(14, 24)
    p.both(["  i = st.top; y = %d;" % r.randint(40, 90),
            "  while (i < st.top + %d) {" % rows,
            "    if (i == st.sel) {",
            '      Line("> %s " + itoa(i) + " " + itoa(y));' % p.word(),
            "    } else {",
            '      Line("  %s " + itoa(i));' % p.word(),
            "    }",
            "    y = y + %d; i = i + 1;" % h,
            "  }",
            "  gFrame = gFrame + 1;",
            "}",
            ""],
           ["  i = st.top; y = %d" % r.randint(40, 90),
            "  while i < st.top + %d do" % rows,
            "    if i == st.sel then",
            '      Line("> %s " .. tostring(i) .. " " .. tostring(y))' % p.word(),
            "    else",
            '      Line("  %s " .. tostring(i))' % p.word(),
            "    end",
            "    y = y + %d; i = i + 1" % h,
            "  end",
            "  gFrame = gFrame + 1",
            "end",
            ""])
    # Opening the screen: its widgets made and its state set.
    p.both(["// Opens %s." % s,
            "func void %sOpen() {" % s,
            "  g%s = new %sState;" % (s, s),
            '  g%s.title = "%s";' % (s, title),
            "  g%s.rows = %d; g%s.scale = %d.25;" % (s, rows * 3, s, r.randint(0, 4))],
           ["-- Opens %s." % s,
            "function %sOpen()" % s,
            "  g%s = New%sState()" % (s, s),
            '  g%s.title = "%s"' % (s, title),
            "  g%s.rows = %d; g%s.scale = %d.25" % (s, rows * 3, s, r.randint(0, 4))])
    for k, w in enumerate(widgets):
        line = 'g%s_%s = Button("%s.%s", "%s", %d, %d, %d, %d)' % (
            s, w, s, w, p.phrase(1, 2), x0, 40 + k * h, r.randint(60, 300), h)
        p.both(["  " + line + ";"], ["  " + line])
    p.both(["  Show(g%sRoot, 1);" % s, "  gScreen = %d;" % n, "  %sDraw();" % s, "}", "",
            "interface %sEvents {" % s,
            "  %sKey KeyDown;" % s,
            "  %sMove Scroll;" % s,
            "  %sDraw Paint;" % s,
            "}", ""],
           ["  Show(g%sRoot, 1)" % s, "  gScreen = %d" % n, "  %sDraw()" % s, "end", "",
            "%sEvents = {" % s,
            "  KeyDown = %sKey," % s,
            "  Scroll = %sMove," % s,
            "  Paint = %sDraw," % s,
            "}", ""])


def screens(lines):
    p = Program(107)
    screens_head(p)
    return run(p, lines, [screens_unit])


# --- content ------------------------------------------------------------

class Content:
    def __init__(self):
        self.records = []   # (class name, [(field, kind)])
        self.tables = []


def content_head(p):
    p.both(["// Generated content: record classes, their rows and tables of numbers.",
            "extern func void AddRow(szx table, i32x id, szx name, i32x a, i32x b, f32x c, szx note);",
            "var i32x gRows = 0;",
            ""],
           ["-- Generated content: record classes, their rows and tables of numbers.",
            "local function AddRow(tbl, id, name, a, b, c, note) end",
            "local gRows = 0",
            ""])


def content_value(p, kind):
    r = p.rng
    if kind == "szx":
        text = '"%s"' % p.phrase(1, 4)
        return text, text
    if kind == "f32x":
        text = "%d.%s" % (r.randint(0, 999), r.choice(["0", "25", "5", "75", "125", "05"]))
        return text, text
    value = r.randint(-50, 50000)
    text = str(value)
    return text, text


def content_record(p, n, c):
    r = p.rng
    name = "%s%d" % (p.word().capitalize(), n)
    fields = []
    for k in range(r.randint(16, 40)):
        kind = r.choice(["i32x", "i32x", "i32x", "f32x", "f32x", "szx"])
        fields.append(("%s%d" % (r.choice(WORDS), k), kind))
    p.both(["// %s: %s." % (name, p.phrase(3, 6).lower()), "class %s {" % name] +
           ["  var %s %s;" % (kind, f) for f, kind in fields] +
           ["};", ""],
           ["-- %s: %s." % (name, p.phrase(3, 6).lower()), "function New%s()" % name, "  return {"] +
           ["    %s = %s," % (f, '""' if kind == "szx" else ("0.0" if kind == "f32x" else "0"))
            for f, kind in fields] +
           ["  }", "end", ""])
    c.records.append((name, fields))


def content_rows(p, n, c):
    r = p.rng
    name, fields = c.records[-1 - r.randrange(min(4, len(c.records)))]
    rows = r.randint(3, 8)
    p.both(["// Rows %d of %s." % (n, name),
            "func %s Make%sRows%d(i32x which) {" % (name, name, n),
            "  var %s o;" % name,
            "  o = new %s;" % name],
           ["-- Rows %d of %s." % (n, name),
            "function Make%sRows%d(which)" % (name, n),
            "  local o = New%s()" % name])
    for row in range(rows):
        p.both(["  %sif (which == %d) {" % ("} else " if row else "", row)],
               ["  %sif which == %d then" % ("else" if row else "", row)])
        for f, kind in fields:
            if r.random() < 0.8:
                bv, lv = content_value(p, kind)
                p.both(["    o.%s = %s;" % (f, bv)], ["    o.%s = %s" % (f, lv)])
    p.both(["  }", "  gRows = gRows + 1;", "  return o;", "}", ""],
           ["  end", "  gRows = gRows + 1", "  return o", "end", ""])


def content_calls(p, n, c):
    r = p.rng
    table = "%s_%s" % (p.word(), p.word())
    p.both(["// The rows of table %s." % table, "func void Fill%d() {" % n],
           ["-- The rows of table %s." % table, "function Fill%d()" % n])
    for row in range(r.randint(10, 40)):
        line = 'AddRow("%s", %d, "%s", %d, %d, %d.%d, "%s")' % (
            table, row + 1, p.phrase(1, 3), r.randint(0, 9999), r.randint(-99, 99),
            r.randint(0, 99), r.randint(0, 9), p.phrase(1, 5) if r.random() < 0.5 else "")
        p.both(["  " + line + ";"], ["  " + line])
    p.both(["}", ""], ["end", ""])


def content_table(p, n, c):
    r = p.rng
    count = r.randint(16, 64)
    kind = r.choice(["i32x", "f32x"])
    name = "g%sTable%d" % (p.word().capitalize(), n)
    p.both(["// %s: %d numbers." % (name, count), "var %s %s[%d];" % (kind, name, count),
            "func void Init%s() {" % name],
           ["-- %s: %d numbers." % (name, count), "%s = {}" % name, "function Init%s()" % name])
    for i in range(count):
        bv, lv = content_value(p, kind)
        p.both(["  %s[%d] = %s;" % (name, i, bv)], ["  %s[%d] = %s" % (name, i, lv)])
    p.both(["}", ""], ["end", ""])


def content(lines):
    p = Program(211)
    c = Content()
    content_head(p)
    content_record(p, 0, c)
    units = [lambda p, n: content_record(p, n, c), lambda p, n: content_rows(p, n, c),
             lambda p, n: content_rows(p, n, c), lambda p, n: content_calls(p, n, c),
             lambda p, n: content_table(p, n, c)]
    return run(p, lines, units)


# --- exprs --------------------------------------------------------------

class Rules:
    def __init__(self):
        self.ints = []    # helpers (name, arity) returning ints
        self.floats = []  # helpers (name, arity) returning floats


def exprs_head(p):
    p.both(["// Generated rules: long conditions and mixed expressions.",
            "extern func f32x sqrt(f32x x);",
            "class Runner {",
            "  var i32x age, form, wins, weight, draw;",
            "  var f32x speed, stamina, rating;",
            "};",
            "var i32x gMarks[64];",
            "var f32x gScale = 1.5;",
            "func i32x Clamp(i32x v, i32x lo, i32x hi) {",
            "  if (v < lo) return lo;",
            "  if (v > hi) return hi;",
            "  return v;",
            "}",
            ""],
           ["-- Generated rules: long conditions and mixed expressions.",
            "gMarks = {}",
            "local gScale = 1.5",
            "function Clamp(v, lo, hi)",
            "  if v < lo then return lo end",
            "  if v > hi then return hi end",
            "  return v",
            "end",
            ""])


class Gen:
    """Expressions over a function's locals, a runner's fields, the global
    marks and earlier helpers, written in both languages."""

    def __init__(self, p, rules, ints, floats):
        self.r = p.rng
        self.rules = rules
        self.ints = ints
        self.floats = floats

    def int_leaf(self):
        r = self.r
        x = r.random()
        if x < 0.45:
            v = r.choice(self.ints)
            return v, v
        if x < 0.65:
            f = "run.%s" % r.choice(["age", "form", "wins", "weight", "draw"])
            return f, f
        if x < 0.75:
            e = "gMarks[%s %% 64]" % r.choice(self.ints)
            return e, e
        v = str(r.randint(1, 500))
        return v, v

    def float_leaf(self):
        r = self.r
        x = r.random()
        if x < 0.45:
            v = r.choice(self.floats)
            return v, v
        if x < 0.7:
            f = "run.%s" % r.choice(["speed", "stamina", "rating"])
            return f, f
        if x < 0.8:
            return "gScale", "gScale"
        v = "%d.%s" % (r.randint(0, 99), r.choice(["0", "5", "25", "75"]))
        return v, v

    def int_expr(self, depth):
        r = self.r
        if depth == 0 or r.random() < 0.15:
            return self.int_leaf()
        x = r.random()
        if x < 0.1 and self.rules.ints:
            name, arity = r.choice(self.rules.ints)
            args = [self.int_expr(depth - 1) for _ in range(arity)]
            return ("%s(%s)" % (name, ", ".join(a[0] for a in args)),
                    "%s(%s)" % (name, ", ".join(a[1] for a in args)))
        if x < 0.18:
            a = self.int_expr(depth - 1)
            lo, hi = r.randint(0, 50), r.randint(60, 900)
            return "Clamp(%s, %d, %d)" % (a[0], lo, hi), "Clamp(%s, %d, %d)" % (a[1], lo, hi)
        if x < 0.25:
            # A float part made an int.
            f = self.float_expr(depth - 1)
            return "(0 + %s)" % f[0], "math.floor(%s)" % f[1]
        a, b = self.int_expr(depth - 1), self.int_expr(depth - 1)
        op = r.choice(["+", "-", "*", "+", "-", "&", "|", "%c", "/c"])
        if op in ("%c", "/c"):
            k = str(r.randint(2, 31))
            return ("(%s %s %s)" % (a[0], op[0], k),
                    "(%s %s %s)" % (a[1], "%" if op == "%c" else "//", k))
        return "(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1])

    def float_expr(self, depth):
        r = self.r
        if depth == 0 or r.random() < 0.15:
            return self.float_leaf()
        x = r.random()
        if x < 0.1 and self.rules.floats:
            name, arity = r.choice(self.rules.floats)
            args = [self.float_expr(depth - 1) for _ in range(arity)]
            return ("%s(%s)" % (name, ", ".join(a[0] for a in args)),
                    "%s(%s)" % (name, ", ".join(a[1] for a in args)))
        if x < 0.16:
            a = self.float_expr(depth - 1)
            return "sqrt(%s * %s + 1.0)" % (a[0], a[0]), "math.sqrt(%s * %s + 1.0)" % (a[1], a[1])
        if x < 0.24:
            # An int part made a float.
            i = self.int_expr(depth - 1)
            return "(0.0 + %s)" % i[0], "(0.0 + %s)" % i[1]
        a, b = self.float_expr(depth - 1), self.float_expr(depth - 1)
        op = r.choice(["+", "-", "*", "*", "/c"])
        if op == "/c":
            k = "%d.5" % r.randint(1, 9)
            return "(%s / %s)" % (a[0], k), "(%s / %s)" % (a[1], k)
        return "(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1])

    def compare(self):
        r = self.r
        if r.random() < 0.6:
            a, b = self.int_expr(2), self.int_expr(1)
        else:
            a, b = self.float_expr(2), self.float_expr(1)
        op = r.choice(["<", "<=", ">", ">=", "==", "!="])
        return "(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], "~=" if op == "!=" else op, b[1])

    def condition(self, count):
        parts = [self.compare() for _ in range(count)]
        b, l = parts[0]
        for pb, pl in parts[1:]:
            op = self.r.choice(["&&", "||"])
            b, l = "(%s %s %s)" % (b, op, pb), "(%s %s %s)" % (l, "and" if op == "&&" else "or", pl)
        return b, l


def exprs_rule(p, n, rules):
    r = p.rng
    ints = ["a", "b", "k"] + ["i%d" % k for k in range(r.randint(2, 5))]
    floats = ["x", "y"] + ["f%d" % k for k in range(r.randint(2, 5))]
    g = Gen(p, rules, ints[:3], floats[:2])
    returns_float = r.random() < 0.4
    name = "Rule%d" % n
    p.both(["// Rule %d: %s." % (n, p.phrase(3, 6).lower()),
            "func %s %s(Runner run, i32x a, i32x b, f32x x, f32x y) {" % ("f32x" if returns_float else "i32x", name),
            "  var i32x k, %s;" % ", ".join(ints[3:]),
            "  var f32x %s;" % ", ".join(floats[2:]),
            "  k = a + b;"],
           ["-- Rule %d: %s." % (n, p.phrase(3, 6).lower()),
            "function %s(run, a, b, x, y)" % name,
            "  local k, %s" % ", ".join(ints[3:]),
            "  local %s" % ", ".join(floats[2:]),
            "  k = a + b"])
    for v in ints[3:] + floats[2:]:
        if v in ints:
            e = g.int_expr(r.randint(2, 4))
            g.ints.append(v)
        else:
            e = g.float_expr(r.randint(2, 4))
            g.floats.append(v)
        p.both(["  %s = %s;" % (v, e[0])], ["  %s = %s" % (v, e[1])])
        if r.random() < 0.4:
            c = g.condition(r.randint(2, 4))
            t = g.int_expr(2) if v in ints else g.float_expr(2)
            p.both(["  if %s {" % ("(" + c[0] + ")"), "    %s = %s;" % (v, t[0]), "  }"],
                   ["  if %s then" % c[1], "    %s = %s" % (v, t[1]), "  end"])
    c = g.condition(r.randint(3, 5))
    if returns_float:
        e1, e2 = g.float_expr(3), g.float_expr(2)
    else:
        e1, e2 = g.int_expr(3), g.int_expr(2)
    p.both(["  if %s {" % ("(" + c[0] + ")"), "    return %s;" % e1[0], "  }", "  return %s;" % e2[0], "}", ""],
           ["  if %s then" % c[1], "    return %s" % e1[1], "  end", "  return %s" % e2[1], "end", ""])
    # Later rules call the small ones: a helper of two arguments.
    helper = "Part%d" % n
    if returns_float:
        p.both(["func f32x %s(f32x u, f32x v) { return (u * %d.5 + v) / %d.0; }" % (helper, r.randint(1, 9), r.randint(2, 9)), ""],
               ["function %s(u, v) return (u * %d.5 + v) / %d.0 end" % (helper, r.randint(1, 9), r.randint(2, 9)), ""])
        rules.floats.append((helper, 2))
    else:
        p.both(["func i32x %s(i32x u, i32x v) { return (u * %d + v) %% %d; }" % (helper, r.randint(2, 9), r.randint(7, 99)), ""],
               ["function %s(u, v) return (u * %d + v) %% %d end" % (helper, r.randint(2, 9), r.randint(7, 99)), ""])
        rules.ints.append((helper, 2))


def exprs(lines):
    p = Program(307)
    rules = Rules()
    exprs_head(p)
    return run(p, lines, [lambda p, n: exprs_rule(p, n, rules)])


# --- accessors ----------------------------------------------------------

def accessors_head(p):
    p.both(["// Generated accessors: small functions over records and tables.", ""],
           ["-- Generated accessors: small functions over records and tables.", ""])


def accessors_unit(p, n):
    r = p.rng
    rec = "%sRec%d" % (p.word().capitalize(), n)
    fields = []
    for k in range(r.randint(6, 14)):
        fields.append(("%s%d" % (p.word(), k), r.choice(["i32x", "i32x", "f32x", "szx"])))
    table = "g%sTable" % rec
    size = r.randint(8, 64)
    p.both(["// %s and its accessors." % rec, "class %s {" % rec] +
           ["  var %s %s;" % (kind, f) for f, kind in fields] +
           ["  var %s next;" % rec, "};", "var i32x %s[%d];" % (table, size), ""],
           ["-- %s and its accessors." % rec, "%s = {}" % table, ""])
    for f, kind in fields:
        cap = f[0].upper() + f[1:]
        zero = {"i32x": "0", "f32x": "0.0", "szx": '""'}[kind]
        p.both(["func %s %s%s(%s o) { return o.%s; }" % (kind, rec, cap, rec, f),
                "func void Set%s%s(%s o, %s v) { o.%s = v; }" % (rec, cap, rec, kind, f)],
               ["function %s%s(o) return o.%s end" % (rec, cap, f),
                "function Set%s%s(o, v) o.%s = v end" % (rec, cap, f)])
        if kind == "szx":
            p.both(['func i32x Has%s%s(%s o) { return o.%s != ""; }' % (rec, cap, rec, f)],
                   ['function Has%s%s(o) return o.%s ~= "" end' % (rec, cap, f)])
        elif kind == "i32x":
            lim = r.randint(1, 500)
            p.both(["func i32x %s%sAbove(%s o, i32x v) { return o.%s > v + %d; }" % (rec, cap, rec, f, lim),
                    "func void Add%s%s(%s o, i32x v) { o.%s = o.%s + v; }" % (rec, cap, rec, f, f)],
                   ["function %s%sAbove(o, v) return o.%s > v + %d end" % (rec, cap, f, lim),
                    "function Add%s%s(o, v) o.%s = o.%s + v end" % (rec, cap, f, f)])
        else:
            p.both(["func f32x %s%sScaled(%s o, f32x s) { return o.%s * s + %s; }" % (rec, cap, rec, f, zero)],
                   ["function %s%sScaled(o, s) return o.%s * s + %s end" % (rec, cap, f, zero)])
    p.both(["func i32x %sAt(i32x i) { return %s[i %% %d]; }" % (rec, table, size),
            "func void %sPut(i32x i, i32x v) { %s[i %% %d] = v; }" % (rec, table, size),
            "func %s %sNext(%s o) { return o.next; }" % (rec, rec, rec),
            "func %s New%s() { var %s o; o = new %s; return o; }" % (rec, rec, rec, rec),
            ""],
           ["function %sAt(i) return %s[i %% %d] end" % (rec, table, size),
            "function %sPut(i, v) %s[i %% %d] = v end" % (rec, table, size),
            "function %sNext(o) return o.next end" % rec,
            "function New%s() local o; o = {}; return o end" % rec,
            ""])


def accessors(lines):
    p = Program(401)
    accessors_head(p)
    return run(p, lines, [accessors_unit])


SHAPES = {"screens": screens, "content": content, "exprs": exprs, "accessors": accessors}

if __name__ == "__main__":
    main("make_compile_heldout.py", SHAPES)
