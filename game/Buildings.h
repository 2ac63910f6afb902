#pragma once
// The player's buildings: one "Batiments" row per slot of his stable, each
// naming the catalogue row ("Batiments_DB") built in it and the one under
// construction. These queries serve the week simulation, the budget, the
// staff and the adverts: the bonuses of usable buildings, whether the player
// has or is building a type, frost and rain blocking sensitive buildings,
// free box places, and which slot could be built next.
#include <cstdint>

class ZDServer;

// Building types the engine names.
constexpr int32_t kBuildingBoxes = 4;           // two horse places each
constexpr int32_t kBuildingInfirmary = 12;      // shortens injuries
constexpr int32_t kBuildingNeverProposed = 14;  // never offered for building

// 0 when frost or rain ("GameInfo.bGele", "GameInfo.bPluie") blocks the
// slot's building ("bSensiblePluie"), else 1.
int32_t IsBuildingUsable(ZDServer& server, int32_t slot);

// Sum of the training bonuses of the usable built buildings of that type.
float BuildingTrainingBonus(ZDServer& server, int32_t type);

// Sum of the upkeep bonuses of every usable built building.
float BuildingUpkeepBonus(ZDServer& server);

// 1 when a slot holds a built building of that type: the first in row order
// gives its level to *level and its slot key to *slot (*upkeep untouched).
// 0 otherwise: *upkeep gets the weekly upkeep of the type's first catalogue
// level (0 when the catalogue has no such type), the others are untouched.
// Any output may be null.
int32_t FindBuildingOfType(ZDServer& server, int32_t type, int32_t* upkeep = nullptr, int32_t* level = nullptr,
                           int32_t* slot = nullptr);

// 1 when a slot is building that type, of that level unless level is 0.
int32_t IsTypeUnderConstruction(ZDServer& server, int32_t type, int32_t level);

// Free horse places: 2 per built box building less the horses of the
// player's stable (boarders included, ghosts not), at least 0. Leaves the
// horse filter selecting those horses.
int32_t Ecurie_GetPlacesDsBox(ZDServer& server);

// Marks the slots that can be built now ("Dyn_Achetable" 1: nothing built
// or being built, not of the never-proposed type, prerequisite slot built)
// and returns the key of one of them drawn at random; 0 when there is none.
int32_t PickBuildableBuilding(ZDServer& server);

// Whether catalogue row catalogueKey may be built in slot: the row exists
// and has the building type of the slot's base row. A level reached by base
// + offset past the type's levels would build something of another type (or
// of none, for free); that is refused with a log line naming what.
bool CatalogueRowFitsSlot(ZDServer& server, int32_t slot, int32_t catalogueKey, const char* what);
