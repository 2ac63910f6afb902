-- A damped spring driven by a slow push, stepped 30M times on float locals:
-- v = v - x * k * dt - v * c * dt + push * dt; x = x + v * dt.
local x, v, k, c, dt, push, peak = 1.0, 0.0, 9.0, 0.05, 0.0005, 0.0, 0.0
local i = 0
while i < 30000000 do
  v = v - x * k * dt - v * c * dt + push * dt
  x = x + v * dt
  if x > peak then peak = x end
  push = push + 0.0000001
  i = i + 1
end
print(x)
print(peak)
