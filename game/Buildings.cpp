// Queries over the player's building slots and the building catalogue.
#include "game/Buildings.h"

#include <algorithm>

#include "core/Log.h"
#include "game/GameRow.h"
#include "game/StableData.h"

namespace {

// Calls visit(row index, slot key) for every live "Batiments" row in index
// order; stops early when visit returns false.
template <typename Visit>
void ForEachSlot(ZDServer& server, Visit visit) {
  Join& keys = server.Col(GameColumn::Batiments_Batiments_ID);
  const int32_t rows = keys.GetNumRows();
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t key = keys.GetInt(i, ROW_INDEX);
    // A key of 0 or less is skipped without stopping the walk, so later rows are still visited.
    if (key <= 0) continue;  // marked deleted
    if (!visit(i, key)) return;
  }
}

int32_t CatalogueType(ZDServer& server, int32_t catalogueKey) {
  // Catalogue rows are reached by key; CatalogueRowFitsSlot uses this same column to test that a
  // row exists.
  return server.Col(GameColumn::Batiments_DB_Type).GetInt(catalogueKey, ROW_KEY);
}

int32_t BuiltIn(ZDServer& server, int32_t slot) {
  return server.Col(GameColumn::Batiments_fkIDBatiment).GetInt(slot, ROW_KEY);
}

}  // namespace

bool CatalogueRowFitsSlot(ZDServer& server, int32_t slot, int32_t catalogueKey, const char* what) {
  const int32_t base = server.Col(GameColumn::Batiments_fkIDBatimentBase).GetInt(slot, ROW_KEY);
  // The candidate needs a positive key and an existing row, and its type must equal that of the
  // slot's base row; a base of 0 always fails.
  const bool exists = catalogueKey > 0 && stable::RowExists(server, GameColumn::Batiments_DB_Type, catalogueKey);
  const int32_t type = CatalogueType(server, base);
  if (exists && base > 0 && CatalogueType(server, catalogueKey) == type) return true;
  Log("%s: building %d does not fit slot %d (base building %d of type %d)\n", what, catalogueKey, slot, base, type);
  return false;
}

int32_t IsBuildingUsable(ZDServer& server, int32_t slot) {
  const bool badWeather = server.Col(GameColumn::GameInfo_bGele).GetInt(0, ROW_INDEX) != 0 ||
                          server.Col(GameColumn::GameInfo_bPluie).GetInt(0, ROW_INDEX) != 0;
  // Frost or rain blocks only slots whose building is rain-sensitive; every other slot stays
  // usable.
  if (badWeather && server.Col(GameColumn::Batiments_bSensiblePluie).GetInt(slot, ROW_KEY) != 0) return 0;
  return 1;
}

float BuildingTrainingBonus(ZDServer& server, int32_t type) {
  float bonus = 0.0f;
  ForEachSlot(server, [&](int32_t, int32_t slot) {
    const int32_t built = BuiltIn(server, slot);
    // Only usable buildings already built count; a slot that is only under construction adds
    // nothing.
    if (built != 0 && CatalogueType(server, built) == type && IsBuildingUsable(server, slot) != 0)
      bonus += server.Col(GameColumn::Batiments_DB_BonusTrain).GetFloat(built, ROW_KEY);
    return true;
  });
  return bonus;
}

float BuildingUpkeepBonus(ZDServer& server) {
  float bonus = 0.0f;
  ForEachSlot(server, [&](int32_t, int32_t slot) {
    const int32_t built = BuiltIn(server, slot);
    if (built != 0 && IsBuildingUsable(server, slot) != 0)
      bonus += server.Col(GameColumn::Batiments_DB_BonusEntretien).GetFloat(built, ROW_KEY);
    return true;
  });
  return bonus;
}

int32_t FindBuildingOfType(ZDServer& server, int32_t type, int32_t* upkeep, int32_t* level, int32_t* slot) {
  int32_t found = 0;
  ForEachSlot(server, [&](int32_t, int32_t key) {
    const int32_t built = BuiltIn(server, key);
    // Returning false stops the walk at the first slot in row order holding a built building of
    // the type.
    if (built == 0 || CatalogueType(server, built) != type) return true;
    found = key;
    return false;
  });
  if (found != 0) {
    if (level != nullptr) *level = server.Col(GameColumn::Batiments_DB_Niveau).GetInt(BuiltIn(server, found), ROW_KEY);
    if (slot != nullptr) *slot = found;
    return 1;
  }
  if (upkeep != nullptr) {
    // The catalogue lists the three levels of each type together; the first
    // level of each is at row index 1, 4, 7 and so on.
    *upkeep = 0;
    Join& types = server.Col(GameColumn::Batiments_DB_Type);
    const int32_t rows = types.GetNumRows();
    // Catalogue rows are read by index, not key. Example: the type's first level is found at row
    // 7, so that row's upkeep is returned and the walk stops.
    for (int32_t i = 1; i < rows; i += 3) {
      if (types.GetInt(i, ROW_INDEX) == type) {
        *upkeep = server.Col(GameColumn::Batiments_DB_EntretienParSem).GetInt(i, ROW_INDEX);
        break;
      }
    }
  }
  return 0;
}

int32_t IsTypeUnderConstruction(ZDServer& server, int32_t type, int32_t level) {
  int32_t result = 0;
  ForEachSlot(server, [&](int32_t, int32_t slot) {
    const int32_t building = server.Col(GameColumn::Batiments_fkIDBatenConstr).GetInt(slot, ROW_KEY);
    if (building == 0 || CatalogueType(server, building) != type) return true;
    // Level 0 accepts any level; otherwise the catalogue level of the building under construction
    // must match.
    if (level != 0 && server.Col(GameColumn::Batiments_DB_Niveau).GetInt(building, ROW_KEY) != level) return true;
    result = 1;
    return false;
  });
  return result;
}

int32_t Ecurie_GetPlacesDsBox(ZDServer& server) {
  int64_t places = 0;
  ForEachSlot(server, [&](int32_t, int32_t slot) {
    const int32_t built = BuiltIn(server, slot);
    // Each built box building adds 2 places. Example: 3 boxes and 4 horses leave 2; 2 boxes and 5
    // horses give 0, not -1.
    if (built != 0 && CatalogueType(server, built) == kBuildingBoxes) places += 2;
    return true;
  });
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  // The stable is read from the player row with key 1.
  server.horseFilter.stable = server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(1, ROW_KEY);
  server.FilterHorses();
  places -= server.Col(GameColumn::Chevaux_Cheval_ID).GetNumRows();
  return static_cast<int32_t>(std::max<int64_t>(places, 0));
}

int32_t PickBuildableBuilding(ZDServer& server) {
  Join& buildable = server.Col(GameColumn::Batiments_Dyn_Achetable);
  int32_t count = 0;
  ForEachSlot(server, [&](int32_t row, int32_t slot) {
    // Every live row's flag is cleared first, so no mark from an earlier call survives.
    buildable.SetInt(row, ROW_INDEX, 0);
    // A slot counts as taken when it holds either a built building or one under construction.
    const int32_t current = std::max(BuiltIn(server, slot),
                                     server.Col(GameColumn::Batiments_fkIDBatenConstr).GetInt(slot, ROW_KEY));
    const int32_t type =
        CatalogueType(server, server.Col(GameColumn::Batiments_fkIDBatimentBase).GetInt(slot, ROW_KEY));
    if (current == 0 && type != kBuildingNeverProposed) {
      const int32_t prerequisite = server.Col(GameColumn::Batiments_fkIDPreRequis).GetInt(slot, ROW_KEY);
      // The prerequisite is a slot key; it is met when that slot holds a built building.
      if (prerequisite == 0 || BuiltIn(server, prerequisite) != 0) {
        buildable.SetInt(row, ROW_INDEX, 1);
        ++count;
      }
    }
    return true;
  });
  if (count == 0) return 0;
  // k picks among the count marked slots from 0, and the second walk skips k of them: count 3 and
  // a draw of 7 give k = 1, the second marked slot.
  int32_t k = sim::Draw() % count;
  int32_t chosen = -1;
  ForEachSlot(server, [&](int32_t row, int32_t slot) {
    if (buildable.GetInt(row, ROW_INDEX) != 1) return true;
    if (k-- > 0) return true;
    chosen = slot;
    return false;
  });
  return chosen;
}
