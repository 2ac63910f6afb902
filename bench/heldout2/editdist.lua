-- Memoised recursion: the edit distance of two pseudo-random texts of 240
-- letters over a four-letter alphabet (held as int arrays), computed top
-- down with a table of the distances already found, for forty pairs.
local gA, gB, gMemo, gW = {}, {}, {}, 0

local function dist(i, j)
  if i == 0 then return j end
  if j == 0 then return i end
  local at = i * gW + j
  local r = gMemo[at]
  if r >= 0 then return r end
  if gA[i - 1] == gB[j - 1] then
    r = dist(i - 1, j - 1)
  else
    r = dist(i - 1, j - 1)
    local x = dist(i - 1, j)
    local y = dist(i, j - 1)
    if x < r then r = x end
    if y < r then r = y end
    r = r + 1
  end
  gMemo[at] = r
  return r
end

local n, m = 240, 220
gW = m + 1
local cells = (n + 1) * (m + 1)
local seed = 7
local total = 0
for round = 0, 39 do
  for i = 0, n - 1 do seed = seed * 171 % 30269; gA[i] = seed % 4 end
  for i = 0, m - 1 do seed = seed * 171 % 30269; gB[i] = seed % 4 end
  for i = 0, cells - 1 do gMemo[i] = -1 end
  total = total + dist(n, m) * (round + 1)
end
print(total)
