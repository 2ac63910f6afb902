#pragma once
// The planned week of a player's horse that is not boarded and is old enough
// to work: illness and injury counting down, the feeding balance, the care
// visits (farrier, osteopath, vet), the effect of the week's activity, a
// birthday's retirement, the hooves, and new illnesses or injuries.
#include <cstdint>

#include "game/HorseCondition.h"

class ZDServer;

// age is the horse's age at the start of the week (2 or more), birthday
// whether this week completes a year of it.
void RunManagedWeek(ZDServer& server, int32_t horse, const HorseWeekContext& context, int32_t age, bool birthday);
