-- Bodies held as records in an array of a world object, the array and
-- the world's members copied into locals first, pushed apart in
-- fixed point: each step every pair of bodies closer than the world's
-- reach repels, both speeds changed through the array's elements
-- (bs[i].vx), then each body moves and bounces off the walls; 500
-- bodies, 60 steps. Divisions truncate toward zero, as the script's do.
local function quot(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end

local function step(w)
  local bs, n, size, reach = w.bs, w.n, w.size, w.reach
  local i = 0
  while i < n do
    local j = i + 1
    while j < n do
      local dx = bs[j].x - bs[i].x
      local dy = bs[j].y - bs[i].y
      local d = dx * dx + dy * dy
      if d < reach then
        bs[i].vx = bs[i].vx - quot(dx, 16)
        bs[i].vy = bs[i].vy - quot(dy, 16)
        bs[j].vx = bs[j].vx + quot(dx, 16)
        bs[j].vy = bs[j].vy + quot(dy, 16)
        bs[i].near = bs[i].near + 1
      end
      j = j + 1
    end
    i = i + 1
  end
  i = 0
  while i < n do
    bs[i].x = bs[i].x + quot(bs[i].vx, 8)
    bs[i].y = bs[i].y + quot(bs[i].vy, 8)
    if bs[i].x < 0 then bs[i].x = 0; bs[i].vx = 0 - bs[i].vx end
    if bs[i].x >= size then bs[i].x = size - 1; bs[i].vx = 0 - bs[i].vx end
    if bs[i].y < 0 then bs[i].y = 0; bs[i].vy = 0 - bs[i].vy end
    if bs[i].y >= size then bs[i].y = size - 1; bs[i].vy = 0 - bs[i].vy end
    bs[i].vx = quot(bs[i].vx * 7, 8)
    bs[i].vy = quot(bs[i].vy * 7, 8)
    i = i + 1
  end
end

local w = {n = 500, size = 4096, reach = 40000, bs = {}}
local seed = 11
local i = 0
while i < w.n do
  local b = {}
  seed = (seed * 1103 + 12345) % 1048573
  b.x = seed % w.size
  seed = (seed * 1103 + 12345) % 1048573
  b.y = seed % w.size
  b.vx = 0
  b.vy = 0
  b.near = 0
  w.bs[i] = b
  i = i + 1
end
local s = 0
while s < 60 do step(w); s = s + 1 end
local check = 0
i = 0
while i < w.n do
  check = (check * 3 + w.bs[i].x + w.bs[i].y * 5 + w.bs[i].near) % 1000003
  i = i + 1
end
print(check)
