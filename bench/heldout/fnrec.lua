-- Calls through function values held in records: a chain of eight stages,
-- each a record with the function it applies and its constant, run over
-- 2,000,000 values.
local function addk(v, k) return v + k end
local function mulk(v, k) return (v * k) % 1000003 end
local function subk(v, k) return v - k end
local function modk(v, k) return math.fmod(v, k) + k end

local first = nil
for i = 0, 7 do
  local s = {k = i * 13 + 5, next = first}
  if i % 4 == 0 then s.step = addk
  elseif i % 4 == 1 then s.step = mulk
  elseif i % 4 == 2 then s.step = subk
  else s.step = modk end
  first = s
end
local total = 0
for i = 0, 1999999 do
  local v = i
  local s = first
  while s do
    local f = s.step
    v = f(v, s.k)
    s = s.next
  end
  total = math.fmod(total + v, 1000003)
end
print(math.tointeger(total) or total)
