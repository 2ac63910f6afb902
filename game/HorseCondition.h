#pragma once
// The horses' weekly condition: every horse that is not a ghost grows a week
// older (an unborn foal comes nearer to birth), old horses decline, and its
// race level and market value follow. A player's horse that is not boarded
// lives its planned week (feeding, care, training, illness and injury); the
// other horses follow a simpler rule of training every third week and retire
// from a certain age.
#include <cstdint>

class ZDServer;

// What the whole week's horse step shares, read once at the start of the
// week: the week, the planning offset, the human player's place and his care
// manager (the last staff member of type 6, 0 when none).
struct HorseWeekContext {
  int32_t week = 0;
  int32_t offset = 0;  // 0 to 69
  int32_t place = 0;
  int32_t careManager = 0;
};

// Reads the context from "GameInfo", the player's row and his staff (leaves
// the staff filter on the human player).
HorseWeekContext ReadHorseWeekContext(ZDServer& server);

// One week of one horse. A key that names no horse changes nothing.
void UpdateHorseCondition(ZDServer& server, int32_t horse, const HorseWeekContext& context);

// One week of every horse that is not a ghost, boarded or not, owned or not,
// in the order of the horse subset. Leaves the horse filter selecting them.
void UpdateHorsesCondition(ZDServer& server, const HorseWeekContext& context);

// A week of education: the knowledge cumulates and rises a level once the
// level's "Connaissance.Duree" is reached; at the last level nothing changes.
void AdvanceKnowledge(ZDServer& server, int32_t horse);
