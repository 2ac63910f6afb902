#pragma once
// The season before a new career game: 52 weeks of races run in quick
// simulation so that every horse, jockey and stable starts with results,
// prize money, race levels, values and rankings. Its progress goes to the
// loading screen as ("Loading", local string 1751, progress) notices, from
// 0.15 to 0.75.
#include <cstdint>

class ZDServer;

// Local string of the loading screen's text.
constexpr int32_t kLoadingText = 1751;

// Plays the 52 weeks from "GameInfo.CurrentWeek" (back at its value at the
// end), then gives every stable a past total of 1.3 to 10 times this year's
// gains.
void PreSeason(ZDServer& server);
