-- A pipeline of stages called through function values held in records: six
-- stages in an array, each a record with the function it applies and its
-- constant, run over 1,500,000 values; the stage's function is read into a
-- local and called.
local function scale(v, k) return (v * k) % 65521 end
local function shift(v, k) return v + k end
local function fold(v, k) return v % k + v // k end
local function mask(v, k)
  if v > k then return v - k end
  return v + k
end

local n = 6
local stages = {}
for j = 0, n - 1 do
  local s = {k = j * 7 + 3}
  local kind = j % 4
  if kind == 0 then s.fn = scale
  elseif kind == 1 then s.fn = shift
  elseif kind == 2 then s.fn = fold
  else s.fn = mask end
  stages[j] = s
end
local total = 0
local i = 0
while i < 1500000 do
  local v = i % 50000
  local j = 0
  while j < n do
    local s = stages[j]
    local f = s.fn
    v = f(v, s.k)
    j = j + 1
  end
  total = (total + v) % 1000003
  i = i + 1
end
print(total)
