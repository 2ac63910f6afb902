-- An open-addressing hash table held in an object, its arrays and
-- members copied into locals first: keys, values and the
-- round each slot was last filled in are arrays of the table, its mask and
-- count members. Each round inserts 90,000 pseudo-random keys into 262,144
-- slots by linear probing (adding to the value of a key met again), then
-- looks up 90,000 more; twelve rounds.
local function add(t, key, v)
  local keys, vals, stamp, size, round = t.keys, t.vals, t.stamp, t.mask + 1, t.round
  local slot = (key * 31) % 1048573 % size
  while stamp[slot] == round and keys[slot] ~= key do slot = (slot + 1) % size end
  if stamp[slot] == round then vals[slot] = vals[slot] + v
  else
    stamp[slot] = round
    keys[slot] = key
    vals[slot] = v
    t.count = t.count + 1
  end
end

-- The value kept for key; -1 when it is not in the table.
local function find(t, key)
  local keys, vals, stamp, size, round = t.keys, t.vals, t.stamp, t.mask + 1, t.round
  local slot = (key * 31) % 1048573 % size
  while stamp[slot] == round and keys[slot] ~= key do slot = (slot + 1) % size end
  if stamp[slot] == round then return vals[slot] end
  return -1
end

local t = {mask = 262143, keys = {}, vals = {}, stamp = {}, count = 0, round = 0}
for i = 0, 262143 do t.keys[i] = 0; t.vals[i] = 0 end
local i = 0
while i < 262144 do t.stamp[i] = -1; i = i + 1 end
local seed = 3
local check = 0
t.round = 0
while t.round < 12 do
  t.count = 0
  i = 0
  while i < 90000 do
    seed = (seed * 1103 + 12345) % 1048573
    add(t, seed % 200000, i % 97)
    i = i + 1
  end
  local found = 0
  i = 0
  while i < 90000 do
    seed = (seed * 1103 + 12345) % 1048573
    local v = find(t, seed % 200000)
    if v >= 0 then found = found + 1; check = (check + v) % 1000003 end
    i = i + 1
  end
  check = (check * 3 + found + t.count) % 1000003
  t.round = t.round + 1
end
print(check)
