#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same shape and about the
same number of lines, for timing the compiler against luac as whole
processes:  make_compile_input.py LINES OUT.bnd OUT.lua [SHAPE]

SHAPE "mixed" (the default) is code as a game writes it: units of five
kinds in a varying order, each with its comments:
  - data: a structure and a class with text, int, float and array fields;
  - logic: a loop over an if/else-if chain with object field and element
    access, a temporary object made and deleted;
  - text: labels built from texts, numbers written out, compared and cut;
  - float: float expressions with divisions, square roots and clamps;
  - calls: functions calling the logic, text and float units made before
    them, with structures passed along.
Names, numbers and the order of the units come from a seeded generator, so
a size gives the same program every time. SHAPE "uniform" repeats one
function after one large record, which is what compilers with a per-unit
cost behave worst on. Both stay within the script language's limits: about
eighteen bytes and three to four instructions a line."""
import random
import sys


class Writer:
    """Both programs side by side: each unit appends to both."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.bnd = []
        self.lua = []
        self.logic = []   # names of logic functions made so far
        self.texts = []
        self.floats = []
        self.classes = []  # (class name, structure name)

    def pick(self, names):
        # Mostly the recent ones, now and then one from far back.
        if self.rng.random() < 0.8:
            return names[-1 - self.rng.randrange(min(len(names), 8))]
        return names[self.rng.randrange(len(names))]

    def data(self, n):
        r = self.rng
        s, c = "S%d" % n, "C%d" % n
        count = r.randint(3, 6)
        self.bnd += ["// %s: what the stable keeps about one runner," % s,
                     "// filled in by the week's management.",
                     "typedef struct %s {" % s,
                     "  i32x id;",
                     "  f32x weight;  // in kilograms"]
        self.bnd += ["  f32x v%d;" % k for k in range(count)]
        self.bnd += ["  szx label;",
                     "};",
                     "class %s {" % c,
                     "  var szx name;",
                     "  var i32x count;",
                     "  var f32x rate;",
                     "  var i32x marks[%d];" % (count + 2),
                     "  var %s rec;" % s,
                     "  var %s next;" % c,
                     "};"]
        self.lua += ["-- %s: what the stable keeps about one runner," % s,
                     "-- filled in by the week's management.",
                     "function New%s()" % s,
                     "  return {",
                     "    id = 0,",
                     "    weight = 0.0,  -- in kilograms"]
        self.lua += ["    v%d = 0.0," % k for k in range(count)]
        self.lua += ["    label = \"\",",
                     "  }",
                     "end",
                     "function New%s()" % c,
                     "  local o = { name = \"\", count = 0, rate = 0.0 }",
                     "  o.marks = {}",
                     "  o.rec = New%s()" % s,
                     "  o.next = nil",
                     "  return o",
                     "end"]
        self.classes.append((c, s))

    def logic_unit(self, n):
        r = self.rng
        name = "Score%d" % n
        c, _ = self.pick(self.classes)
        marks = 5
        k1, k2, k3 = r.randint(2, 5), r.randint(6, 9), r.randint(10, 13)
        mod = r.randint(14, 19)
        self.bnd += ["// Scores the entries of %s against a limit;" % c,
                     "// the marks keep the running total.",
                     "func i32x %s(i32x n, i32x limit) {" % name,
                     "  var i32x i, t, k;",
                     "  var %s m;" % c,
                     "  m = new %s;" % c,
                     "  i = 0; t = %d; k = 0;" % n,
                     "  while (i < n) {",
                     "    k = (i * %d + t) %% %d;" % (r.randint(3, 9), mod),
                     "    if (k < %d) {" % k1,
                     "      t = t + k * %d;" % r.randint(2, 7),
                     "    } else if (k < %d) {" % k2,
                     "      t = t - (i %% %d);" % r.randint(3, 8),
                     "    } else if (k == %d) {" % k3,
                     "      m.marks[i %% %d] = t;" % marks,
                     "    } else {",
                     "      t = t + m.count;",
                     "    }",
                     "    if (t > limit) t = t / 2;",
                     "    i = i + 1;",
                     "  }",
                     "  m.count = t;",
                     "  delete m;",
                     "  return t;",
                     "}"]
        self.lua += ["-- Scores the entries of %s against a limit;" % c,
                     "-- the marks keep the running total.",
                     "function %s(n, limit)" % name,
                     "  local i, t, k",
                     "  local m = New%s()" % c,
                     "  i = 0; t = %d; k = 0" % n,
                     "  while i < n do",
                     "    k = (i * %d + t) %% %d" % (r.randint(3, 9), mod),
                     "    if k < %d then" % k1,
                     "      t = t + k * %d" % r.randint(2, 7),
                     "    elseif k < %d then" % k2,
                     "      t = t - (i %% %d)" % r.randint(3, 8),
                     "    elseif k == %d then" % k3,
                     "      m.marks[i %% %d] = t" % marks,
                     "    else",
                     "      t = t + m.count",
                     "    end",
                     "    if t > limit then t = t // 2 end",
                     "    i = i + 1",
                     "  end",
                     "  m.count = t",
                     "  m = nil",
                     "  return t",
                     "end"]
        self.logic.append(name)

    def text_unit(self, n):
        r = self.rng
        name = "Label%d" % n
        word = r.choice(["wins", "runs", "places", "starts", "prizes"])
        cut = r.randint(24, 60)
        self.bnd += ["/* The line shown for one entry in the lists:",
                     "   its name, counts and rate. */",
                     "func szx %s(szx name, i32x count, f32x rate) {" % name,
                     "  var szx s, tail;",
                     "  s = name + \" (\" + itoa(count) + \" %s, \";" % word,
                     "  tail = ftoa(rate) + \")\";",
                     "  if (strlen(s) + strlen(tail) > %d) {" % cut,
                     "    s = \"... \" + tail;",
                     "  } else if (name == \"%s\") {" % r.choice(["Ebony", "Sirocco", "Pampa", "Zephyr"]),
                     "    s = s + tail + \" *\";",
                     "  } else {",
                     "    s = s + tail;",
                     "  }",
                     "  return s;",
                     "}"]
        self.lua += ["--[[ The line shown for one entry in the lists:",
                     "   its name, counts and rate. ]]",
                     "function %s(name, count, rate)" % name,
                     "  local s, tail",
                     "  s = name .. \" (\" .. tostring(count) .. \" %s, \"" % word,
                     "  tail = tostring(rate) .. \")\"",
                     "  if #s + #tail > %d then" % cut,
                     "    s = \"... \" .. tail",
                     "  elseif name == \"%s\" then" % r.choice(["Ebony", "Sirocco", "Pampa", "Zephyr"]),
                     "    s = s .. tail .. \" *\"",
                     "  else",
                     "    s = s .. tail",
                     "  end",
                     "  return s",
                     "end"]
        self.texts.append(name)

    def float_unit(self, n):
        r = self.rng
        name = "Pace%d" % n
        a, b, c = r.randint(2, 9) * 0.125, r.randint(1, 9) * 0.01, r.randint(50, 150)
        self.bnd += ["// Pace over a distance d in time t for weight w.",
                     "func f32x %s(f32x d, f32x t, f32x w) {" % name,
                     "  var f32x v, a, e;",
                     "  v = d / (t + 0.5);",
                     "  a = v * v * %s - w * %s;" % (a, b),
                     "  e = sqrt(a * a + 1.0) * 0.75 + v / 3.0;",
                     "  if (e > %d.0) {" % c,
                     "    e = %d.0;  // the fastest a horse goes" % c,
                     "  }",
                     "  return e * 0.5 + a;",
                     "}"]
        self.lua += ["-- Pace over a distance d in time t for weight w.",
                     "function %s(d, t, w)" % name,
                     "  local v, a, e",
                     "  v = d / (t + 0.5)",
                     "  a = v * v * %s - w * %s" % (a, b),
                     "  e = math.sqrt(a * a + 1.0) * 0.75 + v / 3.0",
                     "  if e > %d.0 then" % c,
                     "    e = %d.0  -- the fastest a horse goes" % c,
                     "  end",
                     "  return e * 0.5 + a",
                     "end"]
        self.floats.append(name)

    def call_unit(self, n):
        r = self.rng
        name = "Run%d" % n
        _, s = self.pick(self.classes)
        score, score2 = self.pick(self.logic), self.pick(self.logic)
        label, pace = self.pick(self.texts), self.pick(self.floats)
        self.bnd += ["// One step of the week for entry c.",
                     "func i32x %s(i32x c, szx who) {" % name,
                     "  var %s r;" % s,
                     "  var szx text;",
                     "  var f32x p;",
                     "  r.id = c; r.weight = 450.0 + %d.5;" % r.randint(0, 60),
                     "  r.v0 = %s(1600.0, 95.0, r.weight);" % pace,
                     "  p = %s(r.v0, 2.0, 1.0);" % pace,
                     "  text = %s(who, %s(c, %d), p);" % (label, score, r.randint(40, 400)),
                     "  r.label = text;",
                     "  if (strlen(text) > %d) {" % r.randint(10, 30),
                     "    return %s(c + 1, %d) + 1;" % (score2, r.randint(40, 400)),
                     "  }",
                     "  return r.id + strlen(r.label);",
                     "}"]
        self.lua += ["-- One step of the week for entry c.",
                     "function %s(c, who)" % name,
                     "  local r = New%s()" % s,
                     "  local text",
                     "  local p",
                     "  r.id = c; r.weight = 450.0 + %d.5" % r.randint(0, 60),
                     "  r.v0 = %s(1600.0, 95.0, r.weight)" % pace,
                     "  p = %s(r.v0, 2.0, 1.0)" % pace,
                     "  text = %s(who, %s(c, %d), p)" % (label, score, r.randint(40, 400)),
                     "  r.label = text",
                     "  if #text > %d then" % r.randint(10, 30),
                     "    return %s(c + 1, %d) + 1" % (score2, r.randint(40, 400)),
                     "  end",
                     "  return r.id + #r.label",
                     "end"]


def mixed(lines):
    w = Writer(36)
    w.bnd += ["// A generated program of game-shaped units.",
              "extern func szx itoa(i32x v);",
              "extern func szx ftoa(f32x v);",
              "extern func i32x strlen(szx text);",
              "extern func f32x sqrt(f32x x);",
              "var i32x gTotal = 0;",
              'var szx gName = "bench";', ""]
    w.lua += ["-- A generated program of game-shaped units.",
              "local gTotal = 0", 'local gName = "bench"', ""]
    n = 0
    # The first units of each kind come in order, so every call has a callee.
    kinds = [w.data, w.logic_unit, w.text_unit, w.float_unit]
    for make in kinds:
        make(n)
        n += 1
    every = kinds + [w.call_unit, w.call_unit, w.logic_unit]
    while len(w.bnd) < lines:
        w.rng.choice(every)(n)
        n += 1
        w.bnd.append("")
        w.lua.append("")
    return w.bnd, w.lua


def uniform(lines):
    bnd = ["typedef struct Pair { i32x a; f32x b; };",
           "class Item { var i32x value; var Item next; var i32x slots[4]; };",
           "extern func szx itoa(i32x v);",
           "var i32x gTotal = 0;",
           'var szx gName = "bench";']
    lua = ["local gTotal = 0", 'local gName = "bench"']
    i = 0
    while len(bnd) < lines:
        n = str(i)
        call = "W" + str(i - 1) + "(c, s, l)" if i > 0 else "0"
        bnd += ["typedef struct Rec" + n + " {"] + ["  i32x f%d;" % k for k in range(18)] + ["};"]
        lua += ["Rec" + n + " = {"] + ["  f%d = 0," % k for k in range(18)] + ["}"]
        bnd += ["// function " + n,
                "func i32x W" + n + "(i32x c, f32x s, szx l) {",
                "  var i32x i, t;", "  var Pair p;", "  var Item m;",
                "  i = 0; t = " + n + ";", "  p.a = c * 2; p.b = s + 1.5;",
                "  m = new Item; t = t + " + call + ";",
                "  while (i < c) {", "    t = t + i * 3 - (i % 7);",
                "    if ((t > 1000) && (i != 5)) {", "      t = t / 2;",
                "    } else {", "      m.slots[i % 4] = t;", "    }",
                "    i = i + 1;", "  }",
                '  if (l == "x' + n + '") FOO l + itoa(t);',
                "  delete m;", "  return t + p.a;", "}"]
        lua += ["-- function " + n, "function W" + n + "(c, s, l)",
                "  local i, t", "  local p = {}", "  local m",
                "  i = 0; t = " + n, "  p.a = c * 2; p.b = s + 1.5",
                "  m = { value = 0, slots = {} }; t = t + " + call,
                "  while i < c do", "    t = t + i * 3 - (i % 7)",
                "    if (t > 1000) and (i ~= 5) then", "      t = t // 2",
                "    else", "      m.slots[i % 4] = t", "    end",
                "    i = i + 1", "  end",
                '  if l == "x' + n + '" then print(l .. tostring(t)) end',
                "  m = nil", "  return t + p.a", "end"]
        i += 1
    return bnd, lua


if __name__ == "__main__":
    count = int(sys.argv[1])
    shape = sys.argv[4] if len(sys.argv) > 4 else "mixed"
    bnd, lua = (uniform if shape == "uniform" else mixed)(count)
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(bnd) + "\n")
    with open(sys.argv[3], "w") as f:
        f.write("\n".join(lua) + "\n")
