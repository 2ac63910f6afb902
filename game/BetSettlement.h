#pragma once
// Settlement of the players' bets on a finished race, and the race prizes of
// the players' horses booked to their treasuries.
//
// A bet ("Paris" row) names its horses by start number (1 for the first of
// the start grid) and is paid at the pool's final odds ("Paris" 2) or at the
// bookmaker odds locked in the bet. Ten bet types: win, place in the first
// two or three, pairs, triples and the first six in order.
#include <cstdint>

class ZDServer;

// Kind of odds of a bet ("Paris.Paris") paid at the pool's final odds.
constexpr int32_t kPoolBet = 2;

// Settles every bet of "Paris" against the current race's places: each
// bet's "Gains" and "RapportGains", its player's totals, treasury and
// "Budget_GainPari"; then books the prizes of the players' horses placed 1
// to 6 to their treasuries ("Budget_GainCourse") and writes the jockeys'
// comments. Returns the number of entries of the race.
int32_t Reunions_CalculeGains(ZDServer& server);
