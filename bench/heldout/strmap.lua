-- A hash map from texts to ints written in script: open addressing over
-- 16,384 slots, 10,000 keys "key<number>" put, then looked up twice over,
-- forty rounds. The hash reads the number back out of the text.
local function slot(key)
  return (tonumber(key:sub(4, 15)) * 31 + #key) % 16384
end

local function put(m, key, value)
  local h = slot(key)
  while m.keys[h] ~= "" and m.keys[h] ~= key do h = (h + 1) % 16384 end
  if m.keys[h] == "" then m.used = m.used + 1 end
  m.keys[h] = key
  m.values[h] = value
end

local function get(m, key)
  local h = slot(key)
  while m.keys[h] ~= "" do
    if m.keys[h] == key then return m.values[h] end
    h = (h + 1) % 16384
  end
  return -1
end

local m = {keys = {}, values = {}, used = 0}
for i = 0, 16383 do m.values[i] = 0 end
local s = 0
for r = 0, 39 do
  for i = 0, 16383 do m.keys[i] = "" end
  m.used = 0
  for i = 0, 9999 do put(m, "key" .. tostring((i * 7919 + r) % 50021), i) end
  for i = 0, 19999 do
    local key = "key" .. tostring((i * 7919 + r) % 50021)
    s = (s + get(m, key) + 1) % 1000003
  end
  s = s + m.used
end
print(s)
