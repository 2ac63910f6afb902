-- The seven workloads the script interpreter is timed on, each the same
-- program as its namesake in vm_workloads.bnd. The chunk returns a table of
-- the entries; each takes the size n and returns one value.
local W = {}

function W.IntLoop(n)
  local i, s = 0, 0
  while i < n do s = s + i % 7; i = i + 1 end
  return s
end

local function FibOf(n)
  if n < 2 then return n end
  return FibOf(n - 1) + FibOf(n - 2)
end
function W.Fib(n) return FibOf(n) end

local function Add4(a, b, c, d) return a + b - c + d end
function W.Calls4(n)
  local i, s = 0, 0
  while i < n do s = Add4(s, i % 8, 2, 3); i = i + 1 end
  return s
end

function W.StringGrow(n)
  local i, total = 0, 0
  while i < n do
    local s, k = "", 0
    while k < 500 do s = s .. "ab"; k = k + 1 end
    total = total + #s
    i = i + 1
  end
  return total
end

local tostring = tostring
function W.ShortConcat(n)
  local i, s = 0, nil
  while i < n do s = "item " .. tostring(i); i = i + 1 end
  return s
end

function W.ArrayFill(n)
  local a = {}
  local s, k = 0, 0
  while k < n do
    local i = 0
    while i < 1000 do a[i] = i + k; i = i + 1 end
    i = 0
    while i < 1000 do s = s + a[i] % 16; i = i + 1 end
    k = k + 1
  end
  return s
end

function W.FloatLoop(n)
  local i = 0
  local x, y, z = 0.0, 1.0, 8.0
  while i < n do
    x = x * 0.5 + y
    y = y * 0.25 + 0.75
    z = (z + x) * 0.5 - y * 0.5
    i = i + 1
  end
  return x + y + z
end

return W
