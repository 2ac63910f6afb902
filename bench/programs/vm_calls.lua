-- Calls made directly and through function values, each the same program as
-- its namesake in vm_calls.bnd. The chunk returns a table of the entries;
-- each takes the size n and returns one value.
local W = {}

local function Step(v, i) return (v * 3 + i) % 1000003 end
local function StepB(v, i) return (v * 7 + i) % 1000003 end
local function RunA(self, v) return (v * self.k + 1) % 1000003 end
local function RunB(self, v) return (v * self.k + 3) % 1000003 end
local function RunC(self, v) return (v * self.k + 5) % 1000003 end
local function RunD(self, v) return (v * self.k + 7) % 1000003 end

function W.Direct(n)
  local v = 1
  for i = 0, n - 1 do v = Step(v, i) end
  return v
end

function W.ThroughLocal(n)
  local f = Step
  local v = 1
  for i = 0, n - 1 do v = f(v, i) end
  return v
end

function W.ThroughGlobal(n)
  gStep = Step
  local v = 1
  for i = 0, n - 1 do v = gStep(v, i) end
  return v
end

function W.ThroughField(n)
  local h = {fn = Step}
  local v = 1
  for i = 0, n - 1 do local f = h.fn; v = f(v, i) end
  return v
end

function W.DirectField(n)
  local h = {fn = Step}
  local v = 1
  for i = 0, n - 1 do local f = h.fn; v = Step(v, i) end
  return v
end

function W.DirectElement(n)
  local slots = {[0] = {fn = Step}, {fn = StepB}}
  local v = 1
  for i = 0, n - 1 do local f = slots[i % 2].fn; v = Step(v, i) end
  return v
end

function W.ThroughElement(n)
  local slots = {[0] = {fn = Step}, {fn = StepB}}
  local v = 1
  for i = 0, n - 1 do local f = slots[i % 2].fn; v = f(v, i) end
  return v
end

function W.ThroughRecord(n)
  local s = {fn = RunA, k = 3}
  local v = 1
  for i = 0, n - 1 do local f = s.fn; v = f(s, v) end
  return v
end

function W.DirectRecord(n)
  local s = {fn = RunA, k = 3}
  local v = 1
  for i = 0, n - 1 do local f = s.fn; v = RunA(s, v) end
  return v
end

local function MakeStages()
  return {[0] = {fn = RunA, k = 3}, {fn = RunB, k = 5}, {fn = RunC, k = 7}, {fn = RunD, k = 9}}
end

function W.ThroughRecords(n)
  local stages = MakeStages()
  local v = 1
  for i = 0, n - 1 do local s = stages[i % 4]; local f = s.fn; v = f(s, v) end
  return v
end

function W.DirectRecords(n)
  local stages = MakeStages()
  local v = 1
  for i = 0, n - 1 do local s = stages[i % 4]; local f = s.fn; v = RunA(s, v) end
  return v
end

return W
