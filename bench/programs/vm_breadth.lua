-- The workloads of many shapes, each the same program as its namesake in
-- vm_breadth.bnd, written as Lua is usually written (tables as objects and
-- arrays from index 1, methods through metatables). The chunk returns a
-- table of the entries; each takes the size n and returns one value.
local W = {}

function W.Objects(n)
  local s, k = 0, 0
  while k < n do
    local p = {x = k % 100, y = k % 37, vx = 3, vy = k % 5, mass = 2}
    p.x = p.x + p.vx * p.mass
    p.y = p.y + p.vy * p.mass
    s = (s + p.x + p.y) % 1000003
    k = k + 1
  end
  return s
end

function W.ObjectArray(n)
  local ps = {}
  for i = 0, 999 do
    ps[i + 1] = {x = i, y = i % 7, vx = i % 3 + 1, vy = 1, mass = 1}
  end
  local s, k = 0, 0
  while k < n do
    local i = 0
    while i < 1000 do
      local p = ps[i + 1]
      p.x = (p.x + p.vx) % 4096
      p.y = (p.y + p.vy * p.mass) % 4096
      s = (s + p.x + p.y) % 1000003
      i = i + 1
    end
    k = k + 1
  end
  return s
end

local Account = {}
Account.__index = Account
function Account.new() return setmetatable({balance = 0, moves = 0, refused = 0}, Account) end
function Account:deposit(v)
  self.balance = self.balance + v
  self.moves = self.moves + 1
end
function Account:withdraw(v)
  if self.balance >= v then
    self.balance = self.balance - v
    self.moves = self.moves + 1
    return 1
  end
  self.refused = self.refused + 1
  return 0
end
function Account:getBalance() return self.balance end

function W.Methods(n)
  local a = Account.new()
  local i, s = 0, 0
  while i < n do
    a:deposit(i % 10)
    s = s + a:withdraw(7)
    i = i + 1
  end
  return s + a:getBalance() + a.moves % 1000 + a.refused % 1000
end

local Rect, Triangle, Square = {}, {}, {}
Rect.__index, Triangle.__index, Square.__index = Rect, Triangle, Square
function Rect:area() return self.w * self.h end
function Triangle:area() return self.w * self.h // 2 end
function Square:area() return self.w * self.w end

function W.Dispatch(n)
  local shapes = {}
  for i = 0, 15 do
    local kind = (i % 3 == 0) and Rect or ((i % 3 == 1) and Triangle or Square)
    shapes[i + 1] = setmetatable({w = i + 1, h = 17 - i}, kind)
  end
  local total, k = 0, 0
  while k < n do
    local s = shapes[k % 16 + 1]
    total = (total + s:area()) % 1000003
    k = k + 1
  end
  return total
end

function W.TextCompare(n)
  local words = {}
  for i = 0, 63 do words[i + 1] = "horse" .. ((i * 37) % 64) end
  local s, k = 0, 0
  while k < n do
    local i = 0
    while i < 63 do
      local w = words[i + 1]
      if w < words[i + 2] then s = s + 1 end
      if w == words[(i * 5) % 64 + 1] then s = s + 2 end
      if w ~= "horse7" then s = s + 3 end
      i = i + 1
    end
    k = k + 1
  end
  return s
end

function W.TextSearch(n)
  local text = " bay grey chestnut black roan dun palomino pinto brown sorrel "
  local words = {" grey ", " sorrel ", " white ", " dun ", " pinto ", " bay ", " cream ", " roan "}
  local find = string.find
  local found, k = 0, 0
  while k < n do
    for i = 1, 8 do
      if find(text, words[i], 1, true) then found = found + 1 end
    end
    k = k + 1
  end
  return found
end

function W.TextFormat(n)
  local format = string.format
  local i, total, distance = 0, 0, 0.0
  while i < n do
    local line = "horse " .. i .. " ran " .. format("%5.5f", distance) .. " m in " .. (i % 60) .. "s"
    total = total + #line
    distance = distance + 0.25
    if distance > 4000.0 then distance = 0.0 end
    i = i + 1
  end
  return total
end

function W.TextBuild(n)
  local s, i, total = "", 0, 0
  while i < n do
    s = s .. (i % 1000) .. ","
    if #s > 200 then
      total = total + #s
      s = ""
    end
    i = i + 1
  end
  return total + #s
end

function W.Grid(n)
  local g = {}
  for i = 1, 64 do
    local row = {}
    for j = 1, 64 do row[j] = ((i - 1) * 7 + (j - 1) * 13) % 256 end
    g[i] = row
  end
  local k = 0
  while k < n do
    local i = 2
    while i <= 63 do
      local up, row, down = g[i - 1], g[i], g[i + 1]
      local j = 2
      while j <= 63 do
        row[j] = (up[j] + down[j] + row[j - 1] + row[j + 1] + k) % 256
        j = j + 1
      end
      i = i + 1
    end
    k = k + 1
  end
  local s = 0
  for i = 1, 64 do
    for j = 1, 64 do s = s + g[i][j] end
  end
  return s
end

local function QuickSort(a, lo, hi)
  while lo < hi do
    local pivot = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < pivot do i = i + 1 end
      while a[j] > pivot do j = j - 1 end
      if i <= j then
        a[i], a[j] = a[j], a[i]
        i = i + 1; j = j - 1
      end
    end
    if j - lo < hi - i then
      QuickSort(a, lo, j)
      lo = i
    else
      QuickSort(a, i, hi)
      hi = j
    end
  end
end

function W.Sort(n)
  local a = {}
  local check, seed, k = 0, 1, 0
  while k < n do
    for i = 1, 5000 do
      seed = (seed * 75 + 74) % 65537
      a[i] = seed
    end
    QuickSort(a, 1, 5000)
    for i = 2, 5000 do
      if a[i - 1] > a[i] then check = check + 1000000 end
    end
    check = (check + a[k % 5000 + 1]) % 1000003
    k = k + 1
  end
  return check
end

local IntMap = {}
IntMap.__index = IntMap
function IntMap.new() return setmetatable({keys = {}, values = {}, used = 0}, IntMap) end
function IntMap:clear()
  local keys = self.keys
  for i = 1, 4096 do keys[i] = -1 end
  self.used = 0
end
function IntMap:put(key, value)
  local keys = self.keys
  local h = (key * 31 + 7) % 4096
  while keys[h + 1] ~= -1 and keys[h + 1] ~= key do h = (h + 1) % 4096 end
  if keys[h + 1] == -1 then self.used = self.used + 1 end
  keys[h + 1] = key
  self.values[h + 1] = value
end
function IntMap:get(key)
  local keys = self.keys
  local h = (key * 31 + 7) % 4096
  while keys[h + 1] ~= -1 do
    if keys[h + 1] == key then return self.values[h + 1] end
    h = (h + 1) % 4096
  end
  return 0
end

function W.HashTable(n)
  local m = IntMap.new()
  local s, k = 0, 0
  while k < n do
    m:clear()
    for i = 0, 2499 do m:put((i * 7919 + k) % 100003, i) end
    for i = 0, 4999 do s = (s + m:get((i * 7919 + k) % 100003)) % 1000003 end
    s = s + m.used
    k = k + 1
  end
  return s
end

local function Deep(n, a, b)
  if n <= 1 then return a + b end
  local c = a + 1
  local d = b + 2
  local e = c * 2 % 97
  local f = d * 3 % 89
  local g = e + f
  local h = g % 13
  return (Deep(n - 1, c + h, d) + Deep(n - 2, e, f + h)) % 1000003
end
function W.Recursion(n) return Deep(n, 1, 2) end

function W.Simulation(n)
  local x, v = {}, {}
  for i = 1, 64 do
    x[i] = 10.0 + (i - 1)
    v[i] = 0.125 * ((i - 1) % 8)
  end
  local bounces, k = 0, 0
  while k < n do
    for i = 1, 64 do
      v[i] = v[i] - 0.125
      x[i] = x[i] + v[i]
      if x[i] < 0.0 then x[i] = -x[i]; v[i] = -v[i]; bounces = bounces + 1 end
      if x[i] > 1000.0 then x[i] = 2000.0 - x[i]; v[i] = -v[i]; bounces = bounces + 1 end
      if v[i] > 64.0 then v[i] = 64.0 end
      if v[i] < -64.0 then v[i] = -64.0 end
    end
    k = k + 1
  end
  local sum = 0.0
  for i = 1, 64 do sum = sum + x[i] end
  return sum + bounces % 1000
end

function W.FloatWave(n)
  local x, y, z, i = 0.0, 0.0, 1.0, 0
  while i < n do
    x = x + 0.375
    if x > 64.0 then x = x - 128.0 end
    y = y + x * 0.5 - z
    if y > 512.0 then y = y - 1024.0 end
    if y < -512.0 then y = y + 1024.0 end
    z = -z
    i = i + 1
  end
  return x + y
end

function W.Collatz(n)
  local steps, k = 0, 1
  while k <= n do
    local x = k
    while x ~= 1 do
      if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end
      steps = steps + 1
    end
    k = k + 1
  end
  return steps
end

local seed = 7
local function NextRandom(n)
  seed = (seed * 75 + 74) % 65537
  return seed % n
end

local function RateStats(s) return s.speed * 2.0 + s.stamina end

local function PrizeFor(place)
  local prize = 0
  if place == 1 then prize = 5000
  elseif place == 2 then prize = 2000
  elseif place == 3 then prize = 1000 end
  return prize
end

local function Describe(h)
  local text = h.name .. ": " .. h.stats.wins .. " wins in " .. h.stats.races .. " races, places"
  for k = 1, 4 do text = text .. " " .. h.places[k] end
  return text
end

function W.RaceDay(n)
  local horses, scores = {}, {}
  seed = 7
  for i = 1, 12 do
    horses[i] = {name = "Runner" .. (i - 1),
                 stats = {speed = 20.0 + (i - 1), stamina = 40.0 - (i - 1), races = 0, wins = 0},
                 places = {0, 0, 0, 0}}
  end
  local cash, letters, race = 0, 0, 0
  while race < n do
    for i = 1, 12 do scores[i] = RateStats(horses[i].stats) + NextRandom(20) end
    for i = 1, 12 do
      local place = 1
      for j = 1, 12 do
        if scores[j] > scores[i] then place = place + 1 end
      end
      local h = horses[i]
      h.places[race % 4 + 1] = place
      h.stats.races = h.stats.races + 1
      if place == 1 then h.stats.wins = h.stats.wins + 1 end
      cash = (cash + PrizeFor(place)) % 1000003
    end
    if race % 10 == 0 then letters = letters + #Describe(horses[race % 12 + 1]) end
    race = race + 1
  end
  return cash + letters
end

return W
