-- A word count over prose, one character at a time: lines, words, letters,
-- the longest word, the words of more than six letters and the times "the"
-- stands as a word. The prose is 36 lines drawn from a seed, counted 2,400
-- times.
local function make_prose()
  local words = {"the", "horse", "Trainer", "ran", "well", "at", "Newmarket", "in",
                 "heavy", "going", "and", "finished"}
  local parts = {}
  local seed = 5
  for line = 1, 36 do
    for k = 0, 8 do
      seed = (seed * 1103 + 12345) % 1048573
      parts[#parts + 1] = words[seed % 12 + 1]
      if seed % 7 == 0 then parts[#parts + 1] = ", "
      elseif k < 8 then parts[#parts + 1] = " " end
    end
    parts[#parts + 1] = ".\n"
  end
  return table.concat(parts)
end

local text = make_prose()
local length = #text
local lines, words, letters, longest, longer, thes = 0, 0, 0, 0, 0, 0
for round = 1, 2400 do
  local word = ""
  local run = 0
  for i = 1, length do
    local c = text:sub(i, i)
    if (c >= "a" and c <= "z") or (c >= "A" and c <= "Z") then
      word = word .. c
      run = run + 1
      letters = letters + 1
    else
      if run > 0 then
        words = words + 1
        if run > longest then longest = run end
        if run > 6 then longer = longer + 1 end
        if word == "the" then thes = thes + 1 end
        word = ""
        run = 0
      end
      if c == "\n" then lines = lines + 1 end
    end
  end
end
print(length)
print(lines)
print(words)
print(letters)
print(longest)
print(longer)
print(thes)
