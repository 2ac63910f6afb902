-- A dense matrix held in an object, multiplied by a vector read through a
-- permutation (m.x[m.perm[c]]), the matrix's row length a member; the
-- result is folded back into the vector and the permutation turned by one
-- each round. A 320 x 320 matrix of small ints, 150 rounds.
local function multiply(m)
  local r = 0
  while r < m.n do
    local sum = 0
    local c = 0
    while c < m.n do
      sum = sum + m.a[r * m.n + c] * m.x[m.perm[c]]
      c = c + 1
    end
    m.y[r] = sum % 65521
    r = r + 1
  end
end

local m = {n = 320, a = {}, x = {}, y = {}, perm = {}}
local seed = 17
local i = 0
while i < 102400 do
  seed = (seed * 1103 + 12345) % 1048573
  m.a[i] = seed % 100
  i = i + 1
end
i = 0
while i < m.n do
  m.x[i] = i % 50
  m.y[i] = 0
  m.perm[i] = (i * 7) % m.n
  i = i + 1
end
local check = 0
local round = 0
while round < 150 do
  multiply(m)
  i = 0
  while i < m.n do m.x[i] = m.y[i] % 1000; i = i + 1 end
  local t = m.perm[0]
  i = 0
  while i < m.n - 1 do m.perm[i] = m.perm[i + 1]; i = i + 1 end
  m.perm[m.n - 1] = t
  check = (check * 7 + m.y[0] + m.y[m.n - 1]) % 1000003
  round = round + 1
end
print(check)
