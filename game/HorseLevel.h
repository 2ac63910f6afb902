#pragma once
// A horse's race level follows its total gains: level i is the first row of
// "GainsMaxGrp" (keys 1, 2, ...) whose "GainsMax" reaches the gains, and a
// horse richer than every row takes the last level.
#include <cstdint>

class ZDServer;

// Stores the level that the horse's "Gains" give into its
// "fkIDNiveauCourse" when it differs. With message set and the level risen,
// the player learns of it: an information (kind 0, text 173, naming the
// horse) when the horse is in the player's stable, a news item (kind 3,
// text 174, the horse's name in "DataString1") otherwise. A horse key that
// names no horse, or an empty "GainsMaxGrp", changes nothing.
void UpdateHorseLevel(ZDServer& server, int32_t horseKey, int32_t message);
