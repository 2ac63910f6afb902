-- A state machine whose states are records: each state holds the function
-- that takes a character class, the states it can go to and how often it
-- was entered; the loop reads the current state's function and calls it
-- with the state, which gives the next state: f = st.fn; st = f(st, c).
-- A scanner over 8,000,000 pseudo-random character classes (0 letter,
-- 1 digit, 2 space, 3 sign).
local function between_fn(self, c)
  if c == 0 then return self.onLetter end
  if c == 1 then return self.onDigit end
  if c == 3 then return self.onSign end
  return self
end
local function inword(self, c)
  if c == 0 or c == 1 then return self end
  if c == 3 then return self.onSign end
  return self.onOther
end
local function innumber(self, c)
  if c == 1 then return self end
  if c == 3 then return self.onSign end
  if c == 0 then return self.onLetter end
  return self.onOther
end
local function aftersign(self, c)
  if c == 1 then return self.onDigit end
  if c == 0 then return self.onLetter end
  if c == 3 then return self end
  return self.onOther
end
local function infraction(self, c)
  if c == 1 then return self end
  return self.onOther
end

local between = {entered = 0}
local word = {entered = 0}
local number = {entered = 0}
local sign = {entered = 0}
local fraction = {entered = 0}
between.fn = between_fn; between.onLetter = word; between.onDigit = number
between.onSign = sign; between.onOther = between
word.fn = inword; word.onLetter = word; word.onDigit = word
word.onSign = sign; word.onOther = between
number.fn = innumber; number.onLetter = word; number.onDigit = number
number.onSign = fraction; number.onOther = between
sign.fn = aftersign; sign.onLetter = word; sign.onDigit = number
sign.onSign = sign; sign.onOther = between
fraction.fn = infraction; fraction.onLetter = between; fraction.onDigit = fraction
fraction.onSign = between; fraction.onOther = between
local seed = 12345
local changes = 0
local st = between
local i = 0
while i < 8000000 do
  seed = (seed * 1103 + 12345) % 65536
  local c = seed // 16 % 7
  if c > 3 then c = c - 4 end
  local prev = st
  local f = st.fn
  st = f(st, c)
  if st ~= prev then
    st.entered = st.entered + 1
    changes = changes + 1
  end
  i = i + 1
end
print(changes)
print(word.entered)
print(number.entered)
print(sign.entered)
print(fraction.entered)
print(between.entered)
