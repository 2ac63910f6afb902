-- Calls through function values held in an array's elements (records
-- holding one each), in a local and
-- in a global: a mixer of eight operations on ints, picked by a
-- pseudo-random stream, 4,000,000 turns, each calling through an element
-- read into a local, through a global, and through a local kept for the
-- whole run.
local function add2(a, b) return (a + b) % 1000003 end
local function sub2(a, b) return (a - b + 1000003) % 1000003 end
local function mul2(a, b) return a % 4096 * (b % 256) % 1000003 end
local function min2(a, b)
  if a < b then return a + 17 end
  return b + 17
end
local function max2(a, b)
  if a > b then return a end
  return b
end
local function avg2(a, b) return (a + b) // 2 end
local function dig2(a, b) return a // 10 + b % 10 end
local function mix2(a, b) return (a * 31 + b) % 1000003 end
local function keep(a, b) return a % 999983 + 1 end

gFinish = keep
local ops = {}
for k, fn in ipairs({add2, sub2, mul2, min2, max2, avg2, dig2, mix2}) do ops[k - 1] = {fn = fn} end
local g = mix2
local seed, acc, total = 1, 1, 0
local i = 0
while i < 4000000 do
  seed = seed * 171 % 30269
  local k = seed % 8
  local f = ops[k].fn
  acc = f(acc, seed)
  acc = gFinish(acc, k)
  acc = g(acc, i % 100)
  total = (total + acc) % 1000003
  i = i + 1
end
print(acc)
print(total)
