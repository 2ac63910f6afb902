-- An undamped spring (its damping term kept at 0) stepped 30M times: products and sums of float locals.
local x, v, a, k, c, m, dt, e = 1.0, 0.0, 0.0, 4.0, 0.0, 1.5, 0.001, 0.0
local i = 0
while i < 30000000 do
  a = (0.0 - k * x - c * v) / m
  v = v + a * dt
  x = x + v * dt
  e = e + x * x * dt
  i = i + 1
end
print(x)
print(e)
