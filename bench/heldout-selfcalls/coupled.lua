-- Three masses on springs in a row, stepped 10M times on float locals: each
-- step works out the three accelerations from the stretches between
-- neighbours, then moves speeds and positions.
local x1, x2, x3, v1, v2, v3 = 0.5, 0.0, -0.25, 0.0, 0.0, 0.0
local a1, a2, a3
local k, dt, e = 3.0, 0.001, 0.0
local i = 0
while i < 10000000 do
  a1 = k * (x2 - x1) - k * x1
  a2 = k * (x1 - x2) + k * (x3 - x2)
  a3 = k * (x2 - x3) - k * x3
  v1 = v1 + a1 * dt
  v2 = v2 + a2 * dt
  v3 = v3 + a3 * dt
  x1 = x1 + v1 * dt
  x2 = x2 + v2 * dt
  x3 = x3 + v3 * dt
  e = e + (v1 * v1 + v2 * v2 + v3 * v3) * dt
  i = i + 1
end
print(x1)
print(x2)
print(x3)
print(e)
