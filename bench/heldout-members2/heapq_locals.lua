-- A binary min-heap held in an object, its arrays copied into locals
-- first: keys and payloads in two arrays of
-- the heap, its size a member that every push and pop changes. 100,000
-- pseudo-random keys pushed, then all popped in order and folded in, eight
-- rounds.
local function push(h, k, v)
  local key, val = h.key, h.val
  local i = h.n
  h.n = h.n + 1
  local p = (i - 1) // 2
  while i > 0 and key[p] > k do
    key[i] = key[p]
    val[i] = val[p]
    i = p
    p = (i - 1) // 2
  end
  key[i] = k
  val[i] = v
end

-- Removes the smallest key; returns its payload.
local function pop(h)
  local key, val = h.key, h.val
  local top = val[0]
  local n = h.n - 1
  h.n = n
  local k = key[n]
  local v = val[n]
  local i = 0
  local c = 1
  local going = 1
  while going == 1 and c < n do
    if c + 1 < n then if key[c + 1] < key[c] then c = c + 1 end end
    if k <= key[c] then going = 0
    else
      key[i] = key[c]
      val[i] = val[c]
      i = c
      c = 2 * i + 1
    end
  end
  key[i] = k
  val[i] = v
  return top
end

local h = {key = {}, val = {}, n = 0}
for i = 0, 99999 do h.key[i] = 0; h.val[i] = 0 end
local seed = 7
local check = 0
local bad = 0
local round = 0
while round < 8 do
  local i = 0
  while i < 100000 do
    seed = (seed * 1103 + 12345) % 1048573
    push(h, seed, i)
    i = i + 1
  end
  local last = -1
  i = 0
  while h.n > 0 do
    local k = h.key[0]
    if k < last then bad = bad + 1 end
    last = k
    check = (check * 5 + pop(h) + k) % 1000003
    i = i + 1
  end
  round = round + 1
end
print(check)
print(bad)
