-- Breadth-first search over a grid maze held in an object: walls, distances
-- and the queue are arrays of the maze, the queue's ends and the width its
-- members; a 300 x 300 grid with a fifth of the cells walled, searched from
-- forty starts.
local function visit(m, v, d)
  if m.wall[v] == 0 and m.dist[v] < 0 then
    m.dist[v] = d
    m.queue[m.tail] = v
    m.tail = m.tail + 1
  end
end

local function search(m, start)
  local i = 0
  while i < m.cells do m.dist[i] = -1; i = i + 1 end
  m.head = 0
  m.tail = 0
  m.dist[start] = 0
  m.queue[m.tail] = start
  m.tail = m.tail + 1
  local far = 0
  local sum = 0
  while m.head < m.tail do
    local v = m.queue[m.head]
    m.head = m.head + 1
    local d = m.dist[v] + 1
    if m.dist[v] > far then far = m.dist[v] end
    sum = (sum + m.dist[v]) % 1000003
    visit(m, v - 1, d)
    visit(m, v + 1, d)
    visit(m, v - m.w, d)
    visit(m, v + m.w, d)
  end
  return (far * 1000 + sum + m.tail) % 1000003
end

local w = 300
local m = {w = w, cells = w * w, wall = {}, dist = {}, queue = {}, head = 0, tail = 0}
local seed = 3
for y = 0, w - 1 do
  for x = 0, w - 1 do
    seed = (seed * 1103 + 12345) % 1048573
    if x == 0 or y == 0 or x == w - 1 or y == w - 1 or seed % 5 == 0 then m.wall[y * w + x] = 1
    else m.wall[y * w + x] = 0 end
  end
end
local check = 0
for round = 0, 39 do
  seed = (seed * 1103 + 12345) % 1048573
  local start = seed % m.cells
  while m.wall[start] ~= 0 do start = (start + 1) % m.cells end
  check = (check * 13 + search(m, start)) % 1000003
end
print(check)
