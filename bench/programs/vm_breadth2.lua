-- The second set of workloads of other shapes, each the same program as its
-- namesake in vm_breadth2.bnd, written as Lua is usually written (tables as
-- objects, arrays from index 1, string.sub for characters). The chunk
-- returns a table of the entries; each takes the size n and returns one
-- value.
local W = {}

function W.Tokenize(n)
  local text = "let speed = 12 * pace + 340; if (stamina >= 75) bonus = bonus + 3; rank = place - 1;"
  local sub, tointeger = string.sub, math.tointeger
  local length = #text
  local numbers, names, signs, sum = 0, 0, 0, 0
  for _ = 1, n do
    local word, kind = "", 0
    for i = 1, length do
      local c = sub(text, i, i)
      if c >= "0" and c <= "9" then
        if kind == 0 then word = c; kind = 1
        else word = word .. c end
      elseif c >= "a" and c <= "z" then
        if kind == 1 then
          sum = (sum + tointeger(tonumber(word))) % 1000003; numbers = numbers + 1; word = c
        elseif kind == 2 then word = word .. c
        else word = c end
        kind = 2
      else
        if kind == 1 then
          sum = (sum + tointeger(tonumber(word))) % 1000003; numbers = numbers + 1
        elseif kind == 2 then names = names + #word end
        if c ~= " " then signs = signs + 1 end
        word = ""
        kind = 0
      end
    end
  end
  return sum + numbers + names * 7 + signs * 13
end

local function heapPush(h, v)
  local items = h.items
  local i = h.size
  h.size = i + 1
  while i > 0 do
    local parent = (i - 1) // 2
    if items[parent + 1] <= v then
      items[i + 1] = v
      return i
    end
    items[i + 1] = items[parent + 1]
    i = parent
  end
  items[1] = v
  return 0
end

local function heapPop(h)
  local items = h.items
  local top = items[1]
  local size = h.size - 1
  h.size = size
  local last = items[size + 1]
  local i, child = 0, 1
  while child < size do
    if child + 1 < size and items[child + 2] < items[child + 1] then child = child + 1 end
    if last <= items[child + 1] then child = size
    else
      items[i + 1] = items[child + 1]
      i = child
      child = 2 * i + 1
    end
  end
  items[i + 1] = last
  return top
end

function W.PriorityQueue(n)
  local h = {items = {}, size = 0}
  local seed, check = 11, 0
  for _ = 1, n do
    for _ = 1, 4000 do
      seed = (seed * 1103 + 12345) % 1048573
      heapPush(h, seed % 100000)
    end
    local previous = -1
    for i = 0, 3999 do
      local v = heapPop(h)
      if v < previous then check = check + 100000 end
      previous = v
      if i % 97 == 0 then check = (check + v) % 1000003 end
    end
  end
  return check
end

function W.MatrixMultiply(n)
  local a, b, p = {}, {}, {}
  for i = 1, 24 do a[i], b[i], p[i] = {}, {}, {} end
  local total = 0
  for k = 0, n - 1 do
    for i = 0, 23 do
      local ai, bi = a[i + 1], b[i + 1]
      for j = 0, 23 do
        ai[j + 1] = 0.125 * ((i * 7 + j * 3 + k) % 16)
        bi[j + 1] = 0.125 * ((i * 5 + j * 11 + k * 3) % 16) - 1.0
      end
    end
    local sum = 0.0
    for i = 1, 24 do
      local ai, pi = a[i], p[i]
      for j = 1, 24 do
        local s = 0.0
        for m = 1, 24 do s = s + ai[m] * b[m][j] end
        pi[j] = s
        sum = sum + s
      end
    end
    local whole = math.tointeger(sum * 64.0 + 4000000.0)
    total = (total + whole + math.tointeger(p[k % 24 + 1][(k * 7) % 24 + 1] * 64.0)) % 1000003
  end
  return total
end

function W.LinkedList(n)
  local s = 0
  for k = 0, n - 1 do
    local head = nil
    for i = 0, 1999 do
      head = {value = (i * 31 + k) % 1000, weight = i % 7 + 1, next = head}
    end
    local node = head
    while node do
      s = (s + node.value * node.weight) % 1000003
      node = node.next
    end
    local previous = nil
    node = head
    while node do
      local next = node.next
      node.next = previous
      previous = node
      node = next
    end
    head = previous
    local position = 0
    node = head
    while node do
      if position % 3 == 0 then s = (s + node.value) % 1000003 end
      position = position + 1
      node = node.next
    end
  end
  return s
end

function W.StateMachine(n)
  local state, seed, opened, locked, held, faults = 0, 5, 0, 0, 0, 0
  for _ = 1, n do
    seed = (seed * 421 + 1663) % 7875
    local input = seed % 6
    if state == 0 then
      if input == 0 then state = 1
      elseif input == 5 then state = 4; locked = locked + 1 end
    elseif state == 1 then
      if input == 1 then state = 2; opened = opened + 1
      elseif input == 2 then state = 0
      elseif input == 5 then faults = faults + 1 end
    elseif state == 2 then
      if input == 3 then state = 3
      elseif input == 4 then held = held + 1; state = 2
      elseif input == 0 then faults = faults + 1 end
    elseif state == 3 then
      if input == 2 then state = 0
      elseif input == 1 then state = 2
      elseif input == 5 then state = 4; locked = locked + 1 end
    else
      if input == 3 then state = 0
      else faults = faults + 1 end
    end
  end
  return opened % 1000 * 1000 + locked % 1000 * 100 + held % 1000 + faults % 1000 + state
end

local function treeFind(t, key)
  if t == nil then return nil end
  if key == t.key then return t end
  if key < t.key then return treeFind(t.left, key) end
  return treeFind(t.right, key)
end

function W.SearchTree(n)
  local s, seed = 0, 3
  for _ = 1, n do
    local root = nil
    for _ = 1, 3000 do
      seed = (seed * 1103 + 12345) % 1048573
      local key = seed % 20000
      if root == nil then
        root = {key = key, hits = 0, left = nil, right = nil}
      else
        local t = root
        while true do
          if key == t.key then
            t.hits = t.hits + 1
            break
          end
          local parent = t
          if key < t.key then t = t.left else t = t.right end
          if t == nil then
            t = {key = key, hits = 0, left = nil, right = nil}
            if key < parent.key then parent.left = t else parent.right = t end
            break
          end
        end
      end
    end
    for i = 0, 5999 do
      local found = treeFind(root, (i * 7) % 20000)
      if found then s = (s + found.key + found.hits) % 1000003 end
    end
  end
  return s
end

function W.Automaton(n)
  local cells = {}
  for i = 0, 2047 do cells[i + 1] = (i % 37 == 0) and 1 or 0 end
  for i = 2049, 4096 do cells[i] = 0 end
  local from, to, live = 0, 2048, 0
  for _ = 1, n do
    for i = 0, 2047 do
      local left = cells[from + (i + 2047) % 2048 + 1]
      local right = cells[from + (i + 1) % 2048 + 1]
      local pattern = left * 4 + cells[from + i + 1] * 2 + right
      local v
      if pattern == 7 or pattern == 4 or pattern == 0 then v = 0 else v = 1 end
      cells[to + i + 1] = v
      live = live + v
    end
    from, to = 2048 - from, 2048 - to
  end
  return live % 1000003
end

function W.ResultsTable(n)
  local names = {"Lightning", "Bay Storm", "Old Oak", "Quicksilver", "Red", "Northern Star"}
  local format = string.format
  local total = 0
  for k = 0, n - 1 do
    local best = 90.0 + 0.25 * (k % 16)
    for r = 0, 11 do
      local place = r + 1
      local name = names[(k + r) % 6 + 1]
      while #name < 14 do name = name .. " " end
      local time = best + 0.375 * r
      local line = place .. ". " .. name .. format("%8.2f", time) .. "  +" .. format("%5.2f", time - best)
      if place <= 3 then line = line .. "  prize " .. (4000 // place) end
      total = (total + #line * place) % 1000003
    end
  end
  return total
end

local breedSeed = 0
local function breedDraw(n)
  breedSeed = (breedSeed * 1103 + 12345) % 1048573
  return breedSeed % n
end

local herd
local function related(a, b, depth)
  if a < 0 or b < 0 then return 0 end
  if a == b then return 1 end
  if depth == 0 then return 0 end
  local x, y = herd[a + 1], herd[b + 1]
  return related(x.sire, b, depth - 1) + related(x.dam, b, depth - 1) +
         related(a, y.sire, depth - 1) + related(a, y.dam, depth - 1)
end

function W.Pedigree(n)
  herd = {}
  breedSeed = 17
  for i = 0, 63 do
    local speed = 40 + breedDraw(30)
    herd[i + 1] = {sire = -1, dam = -1, speed = speed, stamina = 40 + breedDraw(30),
                   generation = 0, male = i % 2}
  end
  local inbred = 0
  for _ = 1, n do
    local s = breedDraw(64)
    local tries = 0
    while herd[s + 1].male == 0 and tries < 64 do s = (s + 1) % 64; tries = tries + 1 end
    local d = breedDraw(64)
    tries = 0
    while herd[d + 1].male == 1 and tries < 64 do d = (d + 1) % 64; tries = tries + 1 end
    if related(s, d, 2) > 0 then inbred = inbred + 1 end
    local sire, dam = herd[s + 1], herd[d + 1]
    local weakest, lowest = 0, 1000000
    for i = 0, 63 do
      local h = herd[i + 1]
      local score = h.speed * 2 + h.stamina
      if i ~= s and i ~= d and score < lowest then lowest = score; weakest = i end
    end
    local foal = herd[weakest + 1]
    foal.sire = s; foal.dam = d
    foal.speed = (sire.speed + dam.speed) // 2 + breedDraw(7) - 2
    foal.stamina = (sire.stamina * 2 + dam.stamina) // 3 + breedDraw(5) - 2
    if foal.speed > 120 then foal.speed = 120 end
    if foal.stamina > 120 then foal.stamina = 120 end
    if sire.generation > dam.generation then foal.generation = sire.generation + 1
    else foal.generation = dam.generation + 1 end
    foal.male = breedDraw(2)
  end
  local s = 0
  for i = 1, 64 do
    local h = herd[i]
    s = (s + h.speed * 3 + h.stamina + h.generation % 100) % 1000003
  end
  herd = nil
  return s + inbred
end

local function before(a, b)
  if a.time ~= b.time then return a.time < b.time end
  return a.order < b.order
end

local function schedule(q, time, kind, target)
  local e = {time = time, kind = kind, target = target, order = q.made}
  q.made = q.made + 1
  local items = q.items
  local i = q.size
  q.size = i + 1
  while i > 0 do
    local up = (i - 1) // 2
    local parent = items[up + 1]
    if before(parent, e) then
      items[i + 1] = e
      return i
    end
    items[i + 1] = parent
    i = up
  end
  items[1] = e
  return 0
end

local function nextEvent(q)
  local items = q.items
  local top = items[1]
  local size = q.size - 1
  q.size = size
  local last = items[size + 1]
  local i, child = 0, 1
  while child < size do
    if child + 1 < size and before(items[child + 2], items[child + 1]) then child = child + 1 end
    if before(last, items[child + 1]) then child = size
    else
      items[i + 1] = items[child + 1]
      i = child
      child = 2 * i + 1
    end
  end
  items[i + 1] = last
  items[size + 1] = nil
  return top
end

function W.EventQueue(n)
  local q = {items = {}, size = 0, made = 0}
  for i = 0, 15 do schedule(q, i * 3, i % 3, i) end
  local handled, laps, feeds, visits, now = 0, 0, 0, 0, 0
  while handled < n do
    local e = nextEvent(q)
    now = e.time
    if e.kind == 0 then
      laps = laps + 1
      if e.target % 5 == 0 then schedule(q, now + 7, 1, e.target)
      else schedule(q, now + 5 + e.target % 4, 0, e.target) end
    elseif e.kind == 1 then
      feeds = feeds + 1
      if feeds % 9 == 0 then schedule(q, now + 11, 2, e.target)
      else schedule(q, now + 3, 0, e.target) end
    else
      visits = visits + 1
      schedule(q, now + 2, 0, (e.target + 1) % 16)
    end
    handled = handled + 1
  end
  return laps % 1000 * 1000 + feeds % 1000 + visits % 1000 * 7 + now % 97
end

return W
