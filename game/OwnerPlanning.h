#pragma once
// The owner's own weekly time ("Planning_Proprio", one row per player, keyed
// like "Joueurs"): the minimum time each kind of work needs, how many time
// tokens he has, and the slots naming the horses he feeds and trains himself,
// the staff he manages himself and the buildings he looks after himself.
#include <cstdint>

class ZDServer;

// The four slot lists of "Planning_Proprio": horses the owner feeds and
// trains himself, staff he manages himself, buildings he looks after himself.
constexpr int32_t kOwnerFeeding = 0;
constexpr int32_t kOwnerTraining = 1;
constexpr int32_t kOwnerManagement = 2;
constexpr int32_t kOwnerBuildings = 3;

// The owner's time budget of that player: the minimum time each kind of work
// needs, the tokens he has, and his filled slots cut down to the tokens.
void Ecurie_UpdatePlanningJoueur(ZDServer& server, int32_t playerKey);

// 1 when key stands in one of the three slots of that list of the human
// player's "Planning_Proprio" row; 0 otherwise (always for key 0, the empty
// slot, and for a list outside 0 to 3).
int32_t IsOwnerManaged(ZDServer& server, int32_t list, int32_t key);
