-- A binary min-heap held in an object: keys and payloads in two arrays of
-- the heap, its size a member that every push and pop changes. 100,000
-- pseudo-random keys pushed, then all popped in order and folded in, eight
-- rounds.
local function push(h, k, v)
  local i = h.n
  h.n = h.n + 1
  local p = (i - 1) // 2
  while i > 0 and h.key[p] > k do
    h.key[i] = h.key[p]
    h.val[i] = h.val[p]
    i = p
    p = (i - 1) // 2
  end
  h.key[i] = k
  h.val[i] = v
end

-- Removes the smallest key; returns its payload.
local function pop(h)
  local top = h.val[0]
  h.n = h.n - 1
  local k = h.key[h.n]
  local v = h.val[h.n]
  local i = 0
  local c = 1
  local going = 1
  while going == 1 and c < h.n do
    if c + 1 < h.n then if h.key[c + 1] < h.key[c] then c = c + 1 end end
    if k <= h.key[c] then going = 0
    else
      h.key[i] = h.key[c]
      h.val[i] = h.val[c]
      i = c
      c = 2 * i + 1
    end
  end
  h.key[i] = k
  h.val[i] = v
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
