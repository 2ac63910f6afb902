-- Game actors updated through their own function values: 48 actors in an
-- array, each a record holding its update function, a position, a speed and
-- a counter; every tick each actor's function is read from its record and
-- called with it: a = actors[j]; u = a.update; score = score + u(a, tick).
-- 200,000 ticks.
local function walker(self, tick)
  self.x = self.x + self.speed
  if self.x >= 640 then self.x = self.x - 640; self.count = self.count + 1 end
  return self.x % 8
end
local function bouncer(self, tick)
  self.y = self.y + self.speed
  if self.y >= 480 then self.y = 960 - self.y; self.speed = 0 - self.speed; self.count = self.count + 1
  elseif self.y < 0 then self.y = 0 - self.y; self.speed = 0 - self.speed end
  return 1
end
local function sleeper(self, tick)
  if tick % 16 == self.speed then
    self.x = (self.x * 5 + 3) % 640
    self.count = self.count + 1
    return 3
  end
  return 0
end

local n = 48
local actors = {}
for j = 0, n - 1 do
  local a = {x = j * 13 % 640, y = j * 7 % 480, speed = j % 5 + 1, count = 0}
  if j % 3 == 0 then a.update = walker
  elseif j % 3 == 1 then a.update = bouncer
  else a.update = sleeper; a.speed = j % 16 end
  actors[j] = a
end
local score = 0
local tick = 0
while tick < 200000 do
  local j = 0
  while j < n do
    local a = actors[j]
    local u = a.update
    score = score + u(a, tick)
    j = j + 1
  end
  tick = tick + 1
end
local moves = 0
for j = 0, n - 1 do moves = moves + actors[j].count + actors[j].x + actors[j].y end
print(score)
print(moves)
