#pragma once
// Breeding and pedigrees: a mare bred with a sire carries a foal (a horse of
// age -1, born 48 weeks later) whose physical characteristics mix its
// parents' by their heredity weights; generated horses get parents from the
// existing population, and a new computer horse goes to the computer stable
// that has the fewest horses.
#include <cstdint>

class ZDServer;

// The stable ChooseAIStable falls back on.
constexpr int32_t kFallbackAIStable = 7;

// Breeds the mare with the sire this week: she is pregnant (second period
// from week + 13), unavailable from planning week + 13 to + 47, and loses her
// race entries in weeks + 13 to + 48. Returns the key of the foal; 0, with
// nothing changed, when a key names no horse or when no horse row could be
// added for the foal: the mare is put in foal only once her foal exists.
int32_t Ecurie_CreePoulain(ZDServer& server, int32_t mare, int32_t sire);

// Recounts every stable's horses ("NbChevaux": horses with a stable that are
// not ghosts, boarders included) and returns the computer stable
// ("fkIDPlayer" 0) of that national flag with the fewest horses; 7 when there
// is none. Leaves the stables sorted by their count.
int32_t ChooseAIStable(ZDServer& server, int32_t national);

// Gives the horse a sire and a dam from the horses outside stable 1 ranked
// below it by the sum of their initial power, acceleration and endurance:
// the first of its breed, sex and more than two years older. Nothing for a
// horse of stable 1 or of 7 years or more (8 for trotters). Rewrites every
// such horse's "fScoreTemp" with its sum.
void AssignPedigree(ZDServer& server, int32_t horse);
