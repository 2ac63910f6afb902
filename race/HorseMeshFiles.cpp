/*
 * Maps a race type, a horse detail level and a mesh slot to a scene file path by indexing a
 * constant three-dimensional table. Race types other than the two trot types fall to the gallop
 * row. Detail levels other than 3 and 2 fall to the all-low row.
 */
#include "race/HorseMeshFiles.h"

#include "race/RaceTypes.h"

namespace {

// [discipline][detail: 0 full, 1 horse full, 2 low][slot]
constexpr const char* kFiles[3][3][kHorseMeshCount] = {
    {
        {"msh/actors/cheval/trot/trot_C.msh", "msh/actors/cheval/trot/trot_j.msh",
         "msh/actors/cheval/trot/trot_S.msh", "msh/actors/cheval/trot/RoueSulky.msh"},
        {"msh/actors/cheval/trot/trot_C.msh", "msh/actors/cheval/trot/trot_jL.msh",
         "msh/actors/cheval/trot/trot_SL.msh", "msh/actors/cheval/trot/RoueSulkyL.msh"},
        {"msh/actors/cheval/trot/trot_CL.msh", "msh/actors/cheval/trot/trot_jL.msh",
         "msh/actors/cheval/trot/trot_SL.msh", "msh/actors/cheval/trot/RoueSulkyL.msh"},
    },
    {
        {"msh/actors/cheval/Monte/Monte_C.msh", "msh/actors/cheval/Monte/Monte_j.msh", nullptr, nullptr},
        {"msh/actors/cheval/Monte/Monte_C.msh", "msh/actors/cheval/Monte/Monte_jL.msh", nullptr, nullptr},
        {"msh/actors/cheval/Monte/Monte_CL.msh", "msh/actors/cheval/Monte/Monte_jL.msh", nullptr, nullptr},
    },
    {
        {"msh/actors/cheval/Galop/Galop_C.msh", "msh/actors/cheval/Galop/Galop_j.msh", nullptr, nullptr},
        {"msh/actors/cheval/Galop/Galop_C.msh", "msh/actors/cheval/Galop/Galop_jL.msh", nullptr, nullptr},
        {"msh/actors/cheval/Galop/Galop_CL.msh", "msh/actors/cheval/Galop/Galop_jL.msh", nullptr, nullptr},
    },
};

}  // namespace

const char* HorseMeshFile(int32_t raceType, int32_t horseDetail, int32_t slot) {
  // An out-of-range slot returns null before the table is indexed, so a bad slot never reads past
  // a row.
  if (slot < 0 || slot >= kHorseMeshCount) return nullptr;
  const int discipline = raceType == kRaceTrotHarness ? 0 : raceType == kRaceTrotRidden ? 1 : 2;
  // Example: ridden trot with detail 2 and slot 1 gives kFiles[1][1][1], the rider file at low
  // detail. Slot 2 of that row is null.
  const int detail = horseDetail == 3 ? 0 : horseDetail == 2 ? 1 : 2;
  return kFiles[discipline][detail][slot];
}
