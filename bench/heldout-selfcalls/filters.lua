-- A chain of signal filters: eight filter records in an array, each holding
-- the function that runs it, its gain and its own state; every sample passes
-- through all eight, each filter's function read from its record and called
-- with that record: s = chain[j]; f = s.fn; x = f(s, x). 1,200,000 samples.
local function smooth(self, x)
  self.acc = self.acc - self.acc // 8 + x
  return self.acc // 8
end
local function delta(self, x)
  local d
  if x > self.prev then d = x - self.prev
  else d = self.prev - x end
  self.prev = x
  return d * self.gain % 65536
end
local function clip(self, x)
  if x > self.gain * 100 then
    self.hits = self.hits + 1
    return self.gain * 100
  end
  return x
end
local function wrap(self, x)
  return (x + self.gain) % 9973
end

local n = 8
local chain = {}
for j = 0, n - 1 do
  local s = {gain = j + 2, acc = 0, prev = 0, hits = 0}
  if j % 4 == 0 then s.fn = smooth
  elseif j % 4 == 1 then s.fn = delta
  elseif j % 4 == 2 then s.fn = clip
  else s.fn = wrap end
  chain[j] = s
end
local seed = 7
local total = 0
local i = 0
while i < 1200000 do
  seed = (seed * 1103 + 12345) % 65536
  local x = seed % 2000
  local j = 0
  while j < n do
    local s = chain[j]
    local f = s.fn
    x = f(s, x)
    j = j + 1
  end
  total = (total + x) % 1000003
  i = i + 1
end
local hits = 0
for j = 0, n - 1 do hits = hits + chain[j].hits end
print(total)
print(hits)
