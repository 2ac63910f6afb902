-- A state machine whose states are function values: a scanner over a stream
-- of 3,000,000 pseudo-random character classes (letter, digit, space, sign),
-- each state a record holding the function that takes the class and gives
-- the next state. The loop reads the state's record from an array, its
-- function into a local, and calls it: s = states[st]; f = s.fn; st = f(c, in).
-- 0 between tokens, 1 in a word, 2 in a number, 3 after a sign, 4 in a
-- number's fraction.
local function between(c, inp)
  if c == 0 then return 1 end
  if c == 1 then return 2 end
  if c == 3 then return 3 end
  return 0
end
local function inword(c, inp)
  if c == 0 or c == 1 then return 1 end
  if c == 3 then return 3 end
  return 0
end
local function innumber(c, inp)
  if c == 1 then return 2 end
  if c == 3 and inp % 2 == 0 then return 4 end
  if c == 0 then return 1 end
  return 0
end
local function aftersign(c, inp)
  if c == 1 then return 2 end
  if c == 0 then return 1 end
  if c == 3 then return 3 end
  return 0
end
local function infraction(c, inp)
  if c == 1 then return 4 end
  return 0
end

local states = {}
for i = 0, 4 do states[i] = {id = i} end
states[0].fn = between
states[1].fn = inword
states[2].fn = innumber
states[3].fn = aftersign
states[4].fn = infraction
local seed = 12345
local st, words, numbers, signs, fractions = 0, 0, 0, 0, 0
local i = 0
while i < 3000000 do
  seed = (seed * 1103 + 12345) % 65536
  local inp = seed // 16
  local c = inp % 7
  if c > 3 then c = c - 4 end
  local s = states[st]
  local f = s.fn
  local prev = st
  st = f(c, inp)
  if st ~= prev then
    if st == 1 then words = words + 1
    elseif st == 2 then numbers = numbers + 1
    elseif st == 3 then signs = signs + 1
    elseif st == 4 then fractions = fractions + 1 end
  end
  i = i + 1
end
print(words)
print(numbers)
print(signs)
print(fractions)
print(st)
