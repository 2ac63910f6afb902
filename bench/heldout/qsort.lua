-- Quicksort of an int array of 200,000 values, twelve rounds.
local function sort(a, lo, hi)
  while lo < hi do
    local p = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then
        a[i], a[j] = a[j], a[i]
        i = i + 1; j = j - 1
      end
    end
    if j - lo < hi - i then sort(a, lo, j); lo = i
    else sort(a, i, hi); hi = j end
  end
end

local n = 200000
local a = {}
for i = 0, n - 1 do a[i] = 0 end
local seed, check = 1, 0
for r = 0, 11 do
  for i = 0, n - 1 do seed = (seed * 75 + 74) % 65537; a[i] = seed end
  sort(a, 0, n - 1)
  for i = 1, n - 1 do if a[i - 1] > a[i] then check = check + 1000000 end end
  check = (check + a[n // 3] + a[n - 1]) % 1000003
end
print(check)
