-- An expression tree whose nodes evaluate themselves: each node is a record
-- holding the function for its kind, its children and its constant; a node's
-- function reads each child's function from the child and calls it with the
-- child: f = n.left.fn ... f(n.left). A tree of 1,023 nodes evaluated
-- 30,000 times, its leaves' constants changed between rounds.
local function leaf(self) return self.value end
local function add(self)
  local a, b = self.left, self.right
  local f, g = a.fn, b.fn
  return (f(a) + g(b)) % 100003
end
local function mul(self)
  local a, b = self.left, self.right
  local f, g = a.fn, b.fn
  return f(a) % 1000 * (g(b) % 1000) % 100003
end
local function pick(self)
  local a, b = self.left, self.right
  local f = a.fn
  local x = f(a)
  if x % 2 == 0 then return x end
  local g = b.fn
  return g(b) + self.value
end

local function build(depth, id)
  local n = {value = id % 97 + 1}
  if depth == 0 then n.fn = leaf; n.left = false; return n end
  n.left = build(depth - 1, id * 2)
  n.right = build(depth - 1, id * 2 + 1)
  if id % 3 == 0 then n.fn = add
  elseif id % 3 == 1 then n.fn = mul
  else n.fn = pick end
  return n
end
local function poke(n, bits, v)
  while n.left do
    if bits % 2 == 0 then n = n.left
    else n = n.right end
    bits = bits // 2
  end
  n.value = v
end

local root = build(9, 1)
local total = 0
local seed = 99
local round = 0
while round < 30000 do
  seed = (seed * 1103 + 12345) % 65536
  poke(root, seed, seed % 1000)
  local f = root.fn
  total = (total + f(root)) % 1000003
  round = round + 1
end
print(total)
