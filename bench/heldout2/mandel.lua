-- A float kernel: the Mandelbrot set's escape counts over a 480 x 360 grid,
-- at most 400 steps a point, in float locals; prints the sum of the counts
-- and of the points that never escaped.
local total, inside = 0, 0
local py = 0
while py < 360 do
  local y0 = 0.00625 * py - 1.125
  local px = 0
  while px < 480 do
    local x0 = 0.00625 * px - 2.0
    local x, y, xx, yy = 0.0, 0.0, 0.0, 0.0
    local n = 0
    while n < 400 and xx + yy <= 4.0 do
      local t = xx - yy + x0
      y = 2.0 * x * y + y0
      x = t
      xx = x * x
      yy = y * y
      n = n + 1
    end
    total = total + n
    if n == 400 then inside = inside + 1 end
    px = px + 1
  end
  py = py + 1
end
print(total)
print(inside)
