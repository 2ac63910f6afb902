-- A tokenizer over the text of a small language, one character at a time:
-- numbers read and summed, names counted and the name "pace" counted
-- apart, signs counted. The text is 50 lines drawn from a seed; it is cut
-- 1,500 times.
local function make_text()
  local names = {"speed", "pace", "stamina", "going", "weight", "draw", "form", "bonus"}
  local parts = {}
  local seed = 11
  for line = 1, 50 do
    seed = (seed * 1103 + 12345) % 1048573
    parts[#parts + 1] = names[seed % 8 + 1] .. " = " .. tostring(seed % 1000) .. " * " ..
      names[(seed // 8) % 8 + 1] .. " + (" .. names[(seed // 64) % 8 + 1] .. " - " ..
      tostring(seed % 97) .. ");\n"
  end
  return table.concat(parts)
end

local text = make_text()
local length = #text
local numbers, names, paces, signs, sum = 0, 0, 0, 0, 0
for round = 1, 1500 do
  local word = ""
  local kind = 0
  for i = 1, length do
    local c = text:sub(i, i)
    if c >= "0" and c <= "9" then
      if kind == 1 then word = word .. c
      else
        if kind == 2 then names = names + 1; if word == "pace" then paces = paces + 1 end end
        word = c
        kind = 1
      end
    elseif c >= "a" and c <= "z" then
      if kind == 2 then word = word .. c
      else
        if kind == 1 then sum = (sum + tonumber(word)) % 1000003; numbers = numbers + 1 end
        word = c
        kind = 2
      end
    else
      if kind == 1 then sum = (sum + tonumber(word)) % 1000003; numbers = numbers + 1
      elseif kind == 2 then names = names + 1; if word == "pace" then paces = paces + 1 end end
      if c ~= " " and c ~= "\n" then signs = signs + 1 end
      kind = 0
    end
  end
end
print(length)
print(sum)
print(numbers)
print(names)
print(paces)
print(signs)
