-- Float locals doubled, compared and wrapped 30M times.
local x, y, lo, hi = 0.3, 0.7, 0, 0
local wraps = 0
local i = 0
while i < 30000000 do
  x = x + x + 0.0137
  if x >= 1.0 then x = x - 1.0; wraps = wraps + 1 end
  y = y * 2.0 - x
  if y > 4.0 then y = y - 3.5 end
  if y < 0.5 then y = y + 0.75 end
  if x < y then lo = lo + 1 else hi = hi + 1 end
  i = i + 1
end
print(wraps)
print(lo)
print(hi)
