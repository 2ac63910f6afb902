#!/usr/bin/env python3
"""Writes a script source and a Lua program of the same shape and about the
same number of lines, for timing the compiler against luac as whole
processes:  make_compile_input.py LINES OUT.bnd OUT.lua

The shape is the compiler benchmark's (bench_script_compiler.cpp): about 20
lines per function with declarations, structures, classes, loops,
conditions, calls and expressions."""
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
        out += ["// function " + n,
                "func i32x Work" + n + "(i32x count, f32x scale, szx label) {",
                "  var i32x index, total;",
                "  var Pair pair;",
                "  var Item item;",
                "  index = 0; total = " + n + ";",
                "  pair.a = count * 2; pair.b = scale + 1.5;",
                "  item = new Item;",
                "  while (index < count) {",
                "    total = total + index * 3 - (index % 7);",
                "    if ((total > 1000) && (index != 5)) {",
                "      total = total / 2;",
                "    } else {",
                "      item.slots[index % 4] = total;",
                "    }",
                "    index = index + 1;",
                "  }",
                '  if (label == "x' + n + '") FOO label + itoa(total);',
                "  delete item;",
                "  return total + pair.a;",
                "}"]
        i += 1
    return "\n".join(out) + "\n"


def lua(lines):
    out = ["local gTotal = 0", 'local gName = "bench"']
    i = 0
    while len(out) < lines:
        n = str(i)
        out += ["-- function " + n,
                "function Work" + n + "(count, scale, label)",
                "  local index, total",
                "  local pair = {}",
                "  local item",
                "  index = 0; total = " + n,
                "  pair.a = count * 2; pair.b = scale + 1.5",
                "  item = { value = 0, next = nil, slots = {} }",
                "  while index < count do",
                "    total = total + index * 3 - (index % 7)",
                "    if (total > 1000) and (index ~= 5) then",
                "      total = total // 2",
                "    else",
                "      item.slots[index % 4] = total",
                "    end",
                "    index = index + 1",
                "  end",
                '  if label == "x' + n + '" then print(label .. tostring(total)) end',
                "  item = nil",
                "  return total + pair.a",
                "end"]
        i += 1
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    count = int(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        f.write(script(count))
    with open(sys.argv[3], "w") as f:
        f.write(lua(count))
