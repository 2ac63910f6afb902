/*
 * Gives the race its quick result on the first step with ticks, then stays finished.
 */
#include "game/QuickResultRace.h"

#include "game/QuickRace.h"

void QuickResultRace::Step(float, int32_t ticks) {
  if (state_ == kFinished || ticks <= 0) return;
  QuickRaceResult(server_);
  if (resultFlag_ != 0) WriteQuickLastRace(server_);
  state_ = kFinished;
}
