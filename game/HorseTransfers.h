#pragma once
// Horses changing hands between the player's stable and the computer stables,
// and the best male horses of each breed and level marked as the stallions
// offered to breeders.
#include <cstdint>

#include "game/GameColumns.h"

class ZDServer;

// Removes value from a list of three owner's slots (columns of
// "Planning_Proprio" key 1): each slot holding it takes the next slots' values
// moved up by one, and the last slot becomes 0.
void RemoveFromOwnerSlots(ZDServer& server, const GameColumn (&slots)[3], int32_t value);

// The horse leaves the player: out of the owner's feeding and training slots,
// its race entries and planning deleted (made final at once), and given to
// the computer stable that needs it most (an international one for a level-5
// horse); no longer for sale. Logs the new stable.
void Ecurie_VendChevalJoueur(ZDServer& server, int32_t horse);

// The horse joins the player's stable with a new planning; no longer for
// sale. The price is the caller's to book.
void Ecurie_AcheteChevalJoueur(ZDServer& server, int32_t horse);

// Clears "bTopEtalon" of the breed's horses (owned, not boarded, no ghosts),
// then marks the four males of each race level 1 to 5 with the most gains.
void Ecurie_UpdateEtalonsExt(ZDServer& server, int32_t breed);
