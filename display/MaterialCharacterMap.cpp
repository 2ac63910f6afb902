// A material's character map read from a character map file.
#include <cstring>

#include "core/Log.h"
#include "render/text/CharacterMapFile.h"
#include "display/Material.h"

bool Material::ReadMapIndex(const char* fileName) {
  ::CharacterMap file;
  if (!ReadCharacterMapFile(fileName, &file)) return false;
  std::memcpy(characterMap_, file.map, sizeof characterMap_);
  // Entries the file does not have keep their earlier table values.
  for (int t = 0; t < 3; ++t)
    std::memcpy(entryTables_[t], file.tables[t], static_cast<size_t>(file.entries));
  // Entry numbers name areas; characters of entries past the areas are not
  // drawn (they have no area to show).
  if (file.entries > areaCount_)
    Log("Material::ReadMapIndex : %s has %d entries, material %s only %d areas\n",
        fileName ? fileName : "", file.entries, name_ ? name_ : "", areaCount_);
  return true;
}
