-- Float matrices of 90 x 90 held in arrays and indexed by variables,
-- multiplied forty times.
local n = 90
local a, b, c = {}, {}, {}
for i = 0, 8099 do a[i] = 0.25 * (i % 17); b[i] = 0.5 * (i % 13) - 2.0; c[i] = 0.0 end
local check = 0.0
for r = 0, 39 do
  for i = 0, n - 1 do
    local row = i * n
    for j = 0, n - 1 do
      local s = 0.0
      for k = 0, n - 1 do s = s + a[row + k] * b[k * n + j] end
      c[row + j] = s
    end
  end
  check = check + c[r * 7] + c[8099 - r]
  a[r] = c[r * 11] * 0.001
end
print(check)
