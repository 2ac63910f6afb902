-- Bodies held as records in an array of a world object, pushed apart in
-- fixed point: each step every pair of bodies closer than the world's
-- reach repels, both speeds changed through the array's elements
-- (w.bs[i].vx), then each body moves and bounces off the walls; 500
-- bodies, 60 steps. Divisions truncate toward zero, as the script's do.
local function quot(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end

local function step(w)
  local i = 0
  while i < w.n do
    local j = i + 1
    while j < w.n do
      local dx = w.bs[j].x - w.bs[i].x
      local dy = w.bs[j].y - w.bs[i].y
      local d = dx * dx + dy * dy
      if d < w.reach then
        w.bs[i].vx = w.bs[i].vx - quot(dx, 16)
        w.bs[i].vy = w.bs[i].vy - quot(dy, 16)
        w.bs[j].vx = w.bs[j].vx + quot(dx, 16)
        w.bs[j].vy = w.bs[j].vy + quot(dy, 16)
        w.bs[i].near = w.bs[i].near + 1
      end
      j = j + 1
    end
    i = i + 1
  end
  i = 0
  while i < w.n do
    w.bs[i].x = w.bs[i].x + quot(w.bs[i].vx, 8)
    w.bs[i].y = w.bs[i].y + quot(w.bs[i].vy, 8)
    if w.bs[i].x < 0 then w.bs[i].x = 0; w.bs[i].vx = 0 - w.bs[i].vx end
    if w.bs[i].x >= w.size then w.bs[i].x = w.size - 1; w.bs[i].vx = 0 - w.bs[i].vx end
    if w.bs[i].y < 0 then w.bs[i].y = 0; w.bs[i].vy = 0 - w.bs[i].vy end
    if w.bs[i].y >= w.size then w.bs[i].y = w.size - 1; w.bs[i].vy = 0 - w.bs[i].vy end
    w.bs[i].vx = quot(w.bs[i].vx * 7, 8)
    w.bs[i].vy = quot(w.bs[i].vy * 7, 8)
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
