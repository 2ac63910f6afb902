-- A maze searched breadth first: a 400 x 400 grid with a border and a
-- quarter of its cells walled, searched from thirty starts. Each step
-- tries the four neighbours with one condition, the cell open and not yet
-- reached; the farthest cells found are then counted with another.
local grid, dist, queue = {}, {}, {}

local function search(start, w, cells)
  for i = 0, cells - 1 do dist[i] = -1 end
  dist[start] = 0
  queue[0] = start
  local head, tail, far, sum = 0, 1, 0, 0
  while head < tail do
    local v = queue[head]
    head = head + 1
    local d = dist[v] + 1
    if d > far then far = d end
    sum = (sum + d) % 1000003
    local q = v - 1
    if grid[q] == 0 and dist[q] < 0 then dist[q] = d; queue[tail] = q; tail = tail + 1 end
    q = v + 1
    if grid[q] == 0 and dist[q] < 0 then dist[q] = d; queue[tail] = q; tail = tail + 1 end
    q = v - w
    if grid[q] == 0 and dist[q] < 0 then dist[q] = d; queue[tail] = q; tail = tail + 1 end
    q = v + w
    if grid[q] == 0 and dist[q] < 0 then dist[q] = d; queue[tail] = q; tail = tail + 1 end
  end
  local rim = 0
  for i = 0, cells - 1 do
    if dist[i] >= far - 10 and grid[i] == 0 then rim = rim + 1 end
  end
  return (far * 1000 + sum + tail * 7 + rim) % 1000003
end

local w = 400
local cells = w * w
for i = 0, cells - 1 do queue[i] = 0 end
local seed = 9
for y = 0, w - 1 do
  for x = 0, w - 1 do
    seed = (seed * 1103 + 12345) % 1048573
    if x == 0 or y == 0 or x == w - 1 or y == w - 1 or seed % 4 == 0 then grid[y * w + x] = 1
    else grid[y * w + x] = 0 end
  end
end
local check = 0
for round = 1, 30 do
  seed = (seed * 1103 + 12345) % 1048573
  local start = seed % cells
  while grid[start] ~= 0 do start = (start + 1) % cells end
  check = (check * 13 + search(start, w, cells)) % 1000003
end
print(check)
