// libFuzzer target: arbitrary bytes read as a character map file in both of
// its forms, with the checks a reader must keep: at most 256 entries, every
// map entry names an entry that was read, and a refused file leaves the map
// it was given untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/Log.h"
#include "render/text/CharacterMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  for (bool text : {true, false}) {
    CharacterMap map;
    std::memset(map.map, 0xA5, sizeof map.map);
    map.entries = -7;
    const CharacterMap before = map;
    if (!ParseCharacterMap(data, size, text, "fuzz.def", &map)) {
      if (std::memcmp(&map, &before, sizeof map) != 0) std::abort();
      continue;
    }
    if (map.entries < 1 || map.entries > CharacterMap::kEntries) std::abort();
    for (int c = 0; c < CharacterMap::kEntries; ++c)
      if (map.map[c] >= map.entries) std::abort();
  }
  return 0;
}
