-- Particles held as records in an array inside a world object, stepped in
-- fixed point: each step moves every particle by its speed, bounces it off
-- the walls, pulls its speed toward the centre and counts it in a grid of
-- cells held by the world; 4,000 particles, 600 steps.
local function step(w)
  local i = 0
  while i < w.n do
    w.ps[i].x = w.ps[i].x + w.ps[i].vx
    w.ps[i].y = w.ps[i].y + w.ps[i].vy
    if w.ps[i].x < 0 then w.ps[i].x = -w.ps[i].x; w.ps[i].vx = -w.ps[i].vx; w.ps[i].hits = w.ps[i].hits + 1 end
    if w.ps[i].x >= w.w then w.ps[i].x = 2 * w.w - 1 - w.ps[i].x; w.ps[i].vx = -w.ps[i].vx; w.ps[i].hits = w.ps[i].hits + 1 end
    if w.ps[i].y < 0 then w.ps[i].y = -w.ps[i].y; w.ps[i].vy = -w.ps[i].vy; w.ps[i].hits = w.ps[i].hits + 1 end
    if w.ps[i].y >= w.h then w.ps[i].y = 2 * w.h - 1 - w.ps[i].y; w.ps[i].vy = -w.ps[i].vy; w.ps[i].hits = w.ps[i].hits + 1 end
    if w.ps[i].x < w.w // 2 then w.ps[i].vx = w.ps[i].vx + 1
    else w.ps[i].vx = w.ps[i].vx - 1 end
    if w.ps[i].y < w.h // 2 then w.ps[i].vy = w.ps[i].vy + 1
    else w.ps[i].vy = w.ps[i].vy - 1 end
    local cell = (w.ps[i].y // 1024) * w.cols + w.ps[i].x // 1024
    w.cells[cell] = w.cells[cell] + 1
    i = i + 1
  end
end

local w = {n = 4000, w = 65536, h = 49152, cols = 64, ps = {}, cells = {}}
for i = 0, 3071 do w.cells[i] = 0 end
local seed = 5
local i = 0
while i < w.n do
  local p = {hits = 0}
  seed = (seed * 1103 + 12345) % 1048573
  p.x = seed % w.w
  seed = (seed * 1103 + 12345) % 1048573
  p.y = seed % w.h
  seed = (seed * 1103 + 12345) % 1048573
  p.vx = seed % 401 - 200
  seed = (seed * 1103 + 12345) % 1048573
  p.vy = seed % 401 - 200
  w.ps[i] = p
  i = i + 1
end
for s = 1, 600 do step(w) end
local check = 0
i = 0
while i < w.n do
  check = (check * 3 + w.ps[i].x + w.ps[i].y * 7 + w.ps[i].hits) % 1000003
  i = i + 1
end
local busiest = 0
for c = 0, 3071 do
  if w.cells[c] > busiest then busiest = w.cells[c] end
end
print(check)
print(busiest)
