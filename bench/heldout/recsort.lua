-- Records sorted by two keys (group ascending, then rank descending) with
-- a merge sort over an array of 30,000 records, six rounds.
local function before(a, b)
  if a.group ~= b.group then return a.group < b.group end
  return a.rank > b.rank
end

local function merge(r, lo, mid, hi)
  local items, spare = r.items, r.spare
  local i, j, k = lo, mid, lo
  while i < mid and j < hi do
    local a, b = items[i], items[j]
    if before(b, a) then spare[k] = b; j = j + 1
    else spare[k] = a; i = i + 1 end
    k = k + 1
  end
  while i < mid do spare[k] = items[i]; i = i + 1; k = k + 1 end
  while j < hi do spare[k] = items[j]; j = j + 1; k = k + 1 end
  for q = lo, hi - 1 do items[q] = spare[q] end
end

local function mergesort(r, lo, hi)
  if hi - lo < 2 then return end
  local mid = (lo + hi) // 2
  mergesort(r, lo, mid)
  mergesort(r, mid, hi)
  merge(r, lo, mid, hi)
end

local n = 30000
local r = {items = {}, spare = {}}
for i = 0, n - 1 do r.items[i] = {group = 0, rank = 0, id = i}; r.spare[i] = false end
local seed, check = 7, 0
for round = 0, 5 do
  for i = 0, n - 1 do
    local x = r.items[i]
    seed = (seed * 75 + 74) % 65537
    x.group = seed % 37
    x.rank = seed // 37
  end
  mergesort(r, 0, n)
  for i = 1, n - 1 do
    if before(r.items[i], r.items[i - 1]) then check = check + 1000000 end
  end
  local x = r.items[n // 2]
  check = (check + x.group * 1000 + x.rank + r.items[7].id) % 1000003
end
print(check)
