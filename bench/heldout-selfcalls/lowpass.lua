-- A two-pole low-pass filter run over a 20M-sample sawtooth on float locals:
-- y = y + (x - y) * a twice over, with the sawtooth stepped and wrapped.
local s, step, y1, y2, a, sum, hi = 0.0, 0.013, 0.0, 0.0, 0.02, 0.0, -1.0
local i = 0
while i < 20000000 do
  s = s + step
  if s > 1.0 then s = s - 2.0 end
  y1 = y1 + (s - y1) * a
  y2 = y2 + (y1 - y2) * a
  sum = sum + y2 * y2
  if y2 > hi then hi = y2 end
  i = i + 1
end
print(y2)
print(hi)
print(sum)
