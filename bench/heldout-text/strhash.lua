-- An open-addressing hash map with text keys and deletions: 65,536 slots,
-- keys like "k4711z" hashed from their character codes, linear probing,
-- deleted slots kept as markers that look-ups pass and inserts reuse.
-- A round puts 30,000 keys, deletes every third, looks all of them up and
-- puts the deleted ones back; five rounds.
local keys, values, state = {}, {}, {}  -- state: 0 empty, 1 used, 2 deleted
local used = 0

local function hash(key)
  local h = 5381
  for i = 1, #key do
    h = (h * 33 + key:byte(i)) % 1048573
  end
  return h % 65536
end

local function put(key, value)
  local h = hash(key)
  local free = -1
  while state[h] ~= 0 do
    if state[h] == 1 then
      if keys[h] == key then values[h] = value; return end
    elseif free < 0 then free = h end
    h = (h + 1) % 65536
  end
  if free >= 0 then h = free end
  keys[h] = key
  values[h] = value
  state[h] = 1
  used = used + 1
end

local function find(key)
  local h = hash(key)
  while state[h] ~= 0 do
    if state[h] == 1 then
      if keys[h] == key then return h end
    end
    h = (h + 1) % 65536
  end
  return -1
end

local function get(key)
  local h = find(key)
  if h < 0 then return -1 end
  return values[h]
end

local function remove(key)
  local h = find(key)
  if h >= 0 then
    state[h] = 2
    keys[h] = ""
    used = used - 1
  end
end

local function key_of(i, round)
  return "k" .. tostring((i * 7919 + round * 31) % 100003) .. "z"
end

local check = 0
for round = 0, 4 do
  for i = 0, 65535 do state[i] = 0; keys[i] = ""; values[i] = 0 end
  used = 0
  for i = 0, 29999 do put(key_of(i, round), i) end
  for i = 0, 29999, 3 do remove(key_of(i, round)) end
  for i = 0, 29999 do check = (check * 7 + get(key_of(i, round)) + 2) % 1000003 end
  for i = 0, 29999, 3 do put(key_of(i, round), i + round) end
  for i = 0, 29999, 7 do check = (check + get(key_of(i, round))) % 1000003 end
  check = (check + used) % 1000003
end
print(check)
