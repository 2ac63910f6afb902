#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same shape and about the
same number of lines, for timing the compiler against luac as whole
processes:  make_compile_input.py LINES OUT.bnd OUT.lua

The shape is the compiler benchmark's (bench_script_compiler.cpp) with
shorter names: about 20 lines per function with declarations, structures,
classes, loops, conditions, calls (each function calls the one before it)
and expressions, each function after a
record of 18 fields (a structure in the script, a table constructor in
Lua), so that a million lines stay within the source size and the
instructions a compiled file may hold."""
import sys


def script(lines):
    out = ["typedef struct Pair { i32x a; f32x b; };",
           "class Item { var i32x value; var Item next; var i32x slots[4]; };",
           "extern func szx itoa(i32x v);",
           "var i32x gTotal = 0;",
           'var szx gName = "bench";']
    i = 0
    while len(out) < lines:
        n = str(i)
        # Each function calls the one before it: a call of a function
        # declared late in a large program.
        call = "W" + str(i - 1) + "(c, s, l)" if i > 0 else "0"
        out += ["typedef struct Rec" + n + " {"]
        out += ["  i32x f%d;" % k for k in range(18)]
        out += ["};"]
        out += ["// function " + n,
                "func i32x W" + n + "(i32x c, f32x s, szx l) {",
                "  var i32x i, t;",
                "  var Pair p;",
                "  var Item m;",
                "  i = 0; t = " + n + ";",
                "  p.a = c * 2; p.b = s + 1.5;",
                "  m = new Item; t = t + " + call + ";",
                "  while (i < c) {",
                "    t = t + i * 3 - (i % 7);",
                "    if ((t > 1000) && (i != 5)) {",
                "      t = t / 2;",
                "    } else {",
                "      m.slots[i % 4] = t;",
                "    }",
                "    i = i + 1;",
                "  }",
                '  if (l == "x' + n + '") FOO l + itoa(t);',
                "  delete m;",
                "  return t + p.a;",
                "}"]
        i += 1
    return "\n".join(out) + "\n"


def lua(lines):
    out = ["local gTotal = 0", 'local gName = "bench"']
    i = 0
    while len(out) < lines:
        n = str(i)
        call = "W" + str(i - 1) + "(c, s, l)" if i > 0 else "0"
        out += ["Rec" + n + " = {"]
        out += ["  f%d = 0," % k for k in range(18)]
        out += ["}"]
        out += ["-- function " + n,
                "function W" + n + "(c, s, l)",
                "  local i, t",
                "  local p = {}",
                "  local m",
                "  i = 0; t = " + n,
                "  p.a = c * 2; p.b = s + 1.5",
                "  m = { value = 0, slots = {} }; t = t + " + call,
                "  while i < c do",
                "    t = t + i * 3 - (i % 7)",
                "    if (t > 1000) and (i ~= 5) then",
                "      t = t // 2",
                "    else",
                "      m.slots[i % 4] = t",
                "    end",
                "    i = i + 1",
                "  end",
                '  if l == "x' + n + '" then print(l .. tostring(t)) end',
                "  m = nil",
                "  return t + p.a",
                "end"]
        i += 1
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    count = int(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        f.write(script(count))
    with open(sys.argv[3], "w") as f:
        f.write(lua(count))
