-- Disjoint sets held in an object: 200,000 elements joined by pseudo-random
-- pairs with union by size and path halving, twelve rounds; each round
-- counts the sets and folds in the size of the set of a few elements.
local function find(u, x)
  while u.parent[x] ~= x do
    u.parent[x] = u.parent[u.parent[x]]
    x = u.parent[x]
  end
  return x
end

local function join(u, a, b)
  a = find(u, a)
  b = find(u, b)
  if a ~= b then
    if u.size[a] < u.size[b] then
      u.parent[a] = b
      u.size[b] = u.size[b] + u.size[a]
    else
      u.parent[b] = a
      u.size[a] = u.size[a] + u.size[b]
    end
    u.count = u.count - 1
  end
end

local n = 200000
local u = {parent = {}, size = {}, count = 0}
local seed = 12345
local check = 0
local round = 0
while round < 12 do
  local i = 0
  while i < n do u.parent[i] = i; u.size[i] = 1; i = i + 1 end
  u.count = n
  i = 0
  while i < 150000 do
    seed = (seed * 1103 + 12345) % 1048573
    local a = seed % n
    seed = (seed * 1103 + 12345) % 1048573
    local b = seed % n
    join(u, a, b)
    i = i + 1
  end
  check = (check * 31 + u.count + u.size[find(u, 7)] + u.size[find(u, n - 1)]) % 1000003
  round = round + 1
end
print(check)
