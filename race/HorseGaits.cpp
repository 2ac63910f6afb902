/*
 * Holds one constant list of gait values per discipline and copies it into the horse set's
 * per-part gait tables. ValuesOf picks the list from the race type and treats anything other than
 * the two trot types as gallop. ApplyGaitTables writes each listed row into tables[part][index]
 * and looks its animation name up in that part's scene. GaitAnimationName searches the same list
 * for a name. Entries a list does not mention keep whatever ResetGaitTables or an earlier call
 * left there, so a reset before applying avoids carrying entries over from another discipline.
 */
#include "race/HorseGaits.h"

#include <iterator>

#include "race/RaceTypes.h"
#include "scene/SceneData.h"

namespace {

// One row of a discipline's list: the table (part) and entry (index) it fills, the values copied
// into GaitEntry, and the animation name looked up in the part's scene.
struct GaitValue {
  int32_t part;
  int32_t index;
  float framesPerSecond;
  float referenceSpeed;
  int32_t frameCount;
  const char* animation;
};

// Harness trot is the only list with sulky rows. Its rider rows 0 to 2 all name the same
// animation, with 12 frames against the horse's 24.
constexpr GaitValue kHarnessTrot[] = {
    {kHorsePartHorse, 0, 24.0f, 8.0f, 24, "TrotLent"},
    {kHorsePartHorse, 1, 24.0f, 10.0f, 24, "TrotNormal"},
    {kHorsePartHorse, 2, 24.0f, 12.0f, 24, "TrotRapide"},
    {kHorsePartRider, 0, 24.0f, 8.0f, 12, "TrotLent"},
    {kHorsePartRider, 1, 24.0f, 8.0f, 12, "TrotLent"},
    {kHorsePartRider, 2, 24.0f, 8.0f, 12, "TrotLent"},
    {kHorsePartRider, 3, 24.0f, 10.0f, 24, "TrotCravache1"},
    {kHorsePartRider, 7, 12.0f, 10.0f, 36, "TrotVictoireA"},
    {kHorsePartRider, 8, 12.0f, 10.0f, 36, "TrotVictoireB"},
    {kHorsePartSulky, 0, 24.0f, 8.0f, 12, "TrotLent"},
    {kHorsePartSulky, 1, 24.0f, 8.0f, 12, "TrotNormal"},
    {kHorsePartSulky, 2, 24.0f, 8.0f, 12, "TrotRapide"},
};

// Ridden trot fills horse entries 0 to 2 and rider entries 0 to 3, 7 and 8. It has no sulky rows,
// so the sulky table keeps its earlier values.
constexpr GaitValue kRiddenTrot[] = {
    {kHorsePartHorse, 0, 24.0f, 8.0f, 24, "MonteLent"},
    {kHorsePartHorse, 1, 24.0f, 10.0f, 24, "MonteNormal"},
    {kHorsePartHorse, 2, 24.0f, 12.0f, 24, "MonteRapide"},
    {kHorsePartRider, 0, 24.0f, 8.0f, 12, "MonteLent"},
    {kHorsePartRider, 1, 24.0f, 8.0f, 12, "MonteNormal"},
    {kHorsePartRider, 2, 24.0f, 8.0f, 12, "MonteRapide"},
    {kHorsePartRider, 3, 24.0f, 10.0f, 24, "MonteCravache1"},
    {kHorsePartRider, 7, 12.0f, 10.0f, 36, "MonteVictoireA"},
    {kHorsePartRider, 8, 12.0f, 10.0f, 24, "MonteVictoireB"},
};

// Only the gallop list fills entries 4 to 6, 9 and 10. Entries 4 and 5 share one animation name: 4
// is a single frame at 1 frame per second, 5 a 48-frame cycle at 12.
constexpr GaitValue kGallop[] = {
    {kHorsePartHorse, 0, 24.0f, 10.0f, 24, "GalopLent"},
    {kHorsePartHorse, 1, 24.0f, 12.0f, 24, "GalopNormal"},
    {kHorsePartHorse, 2, 24.0f, 14.0f, 24, "GalopRapide"},
    {kHorsePartHorse, 4, 1.0f, 10.0f, 1, "GalopAttenteH"},
    {kHorsePartHorse, 5, 12.0f, 10.0f, 48, "GalopAttenteH"},
    {kHorsePartHorse, 6, 12.0f, 10.0f, 48, "GalopAttenteI"},
    {kHorsePartHorse, 9, 24.0f, 10.0f, 21, "GalopSautNormal"},
    {kHorsePartHorse, 10, 24.0f, 10.0f, 21, "GalopMiChute"},
    {kHorsePartRider, 0, 24.0f, 10.0f, 12, "GalopLent"},
    {kHorsePartRider, 1, 24.0f, 10.0f, 12, "GalopNormal"},
    {kHorsePartRider, 2, 24.0f, 10.0f, 12, "GalopRapide"},
    {kHorsePartRider, 3, 24.0f, 10.0f, 24, "GalopCravache1"},
    {kHorsePartRider, 4, 1.0f, 10.0f, 1, "GalopAttenteH"},
    {kHorsePartRider, 5, 12.0f, 10.0f, 48, "GalopAttenteH"},
    {kHorsePartRider, 6, 12.0f, 10.0f, 48, "GalopAttenteI"},
    {kHorsePartRider, 7, 12.0f, 10.0f, 48, "GalopVictoireA"},
    {kHorsePartRider, 8, 12.0f, 10.0f, 24, "GalopVictoireB"},
    {kHorsePartRider, 9, 24.0f, 10.0f, 21, "GalopSautNormal"},
    {kHorsePartRider, 10, 24.0f, 10.0f, 21, "GalopMiChute"},
};

struct GaitValues {
  const GaitValue* begin;
  const GaitValue* end;
};

// Returns a begin/end pointer pair over the constant arrays, so callers iterate the list in place.
GaitValues ValuesOf(int32_t raceType) {
  if (raceType == kRaceTrotHarness) return {std::begin(kHarnessTrot), std::end(kHarnessTrot)};
  if (raceType == kRaceTrotRidden) return {std::begin(kRiddenTrot), std::end(kRiddenTrot)};
  return {std::begin(kGallop), std::end(kGallop)};
}

}  // namespace

void ResetGaitTables(GaitTable tables[kHorsePartCount]) {
  for (int32_t part = 0; part < kHorsePartCount; ++part)
    for (GaitEntry& entry : tables[part]) entry = GaitEntry();
}

void ApplyGaitTables(int32_t raceType, GaitTable tables[kHorsePartCount],
                     const SceneData* const meshes[kHorsePartCount]) {
  const GaitValues values = ValuesOf(raceType);
  for (const GaitValue* v = values.begin; v != values.end; ++v) {
    // The index comes from the list and is at most 10, inside the 11 entries of a GaitTable.
    GaitEntry& entry = tables[v->part][v->index];
    entry.framesPerSecond = v->framesPerSecond;
    entry.referenceSpeed = v->referenceSpeed;
    entry.frameCount = v->frameCount;
    // With no meshes array, or no scene for this part, the entry gets -1 instead of an animation
    // number.
    const SceneData* mesh = meshes ? meshes[v->part] : nullptr;
    entry.animation = mesh ? mesh->FindAnimation(v->animation) : -1;
  }
}

const char* GaitAnimationName(int32_t raceType, int32_t part, int32_t index) {
  const GaitValues values = ValuesOf(raceType);
  // Linear search where the first row matching both part and index wins. A pair no row lists, such
  // as any sulky entry for gallop, gives null.
  for (const GaitValue* v = values.begin; v != values.end; ++v)
    if (v->part == part && v->index == index) return v->animation;
  return nullptr;
}
