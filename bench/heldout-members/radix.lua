-- A radix sort held in an object: 120,000 pseudo-random keys below 2^20
-- sorted by three passes of a counting sort on 7-bit digits (count the
-- digits, sum the counts into starts, scatter the keys), ten rounds; the
-- order is checked and a few keys folded in.
local function pass(s, shift)
  local i = 0
  while i < 128 do s.count[i] = 0; i = i + 1 end
  i = 0
  while i < s.n do
    s.digit[i] = (s.keys[i] // shift) % 128
    s.count[s.digit[i]] = s.count[s.digit[i]] + 1
    i = i + 1
  end
  local total = 0
  local d = 0
  while d < 128 do
    local c = s.count[d]
    s.count[d] = total
    total = total + c
    d = d + 1
  end
  i = 0
  while i < s.n do
    d = s.digit[i]
    s.spare[s.count[d]] = s.keys[i]
    s.count[d] = s.count[d] + 1
    i = i + 1
  end
  i = 0
  while i < s.n do s.keys[i] = s.spare[i]; i = i + 1 end
end

local s = {n = 120000, keys = {}, spare = {}, digit = {}, count = {}}
local seed = 99
local check = 0
local round = 0
while round < 10 do
  local i = 0
  while i < s.n do
    seed = (seed * 1103 + 12345) % 1048573
    s.keys[i] = seed
    i = i + 1
  end
  pass(s, 1)
  pass(s, 128)
  pass(s, 16384)
  i = 1
  while i < s.n do
    if s.keys[i] < s.keys[i - 1] then check = check + 1000 end
    i = i + 1
  end
  check = (check * 7 + s.keys[0] + s.keys[s.n // 2] + s.keys[s.n - 1]) % 1000003
  round = round + 1
end
print(check)
