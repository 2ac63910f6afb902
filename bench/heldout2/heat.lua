-- A float kernel over arrays: heat spreading along a rod of 3,000 cells held
-- in two float arrays that take turns, 4,000 steps of a three-point stencil,
-- with a source at one end and a sink at the other; prints the heat held
-- and the temperature near the source, scaled to ints.
local n = 3000
local u, w = {}, {}
for i = 0, n - 1 do u[i] = 0.0; w[i] = 0.0 end
local r = 0.25
for step = 0, 3999 do
  u[0] = 100.0
  u[n - 1] = 0.0
  w[0] = 100.0
  w[n - 1] = 0.0
  local i = 1
  while i < n - 1 do
    w[i] = u[i] + r * (u[i - 1] - 2.0 * u[i] + u[i + 1])
    i = i + 1
  end
  u, w = w, u
end
local sum = 0.0
for i = 0, n - 1 do sum = sum + u[i] end
print(math.tointeger(sum // 1) or sum)
print(math.floor(u[20] * 1000.0))
