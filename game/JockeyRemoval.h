#pragma once
// Deleting a jockey from the game. Row keys are given again to new rows, and
// the stand-in jockeys of a meeting are made the same week, so whatever still
// named a deleted jockey would pass to the next jockey of its key: the
// calendar's places (the year's gains are summed from them) and the rankings.
#include <cstdint>

class ZDServer;

// Marks the jockey's row deleted and clears the calendar places he won and
// his "Top10" link. The deletion becomes final at the next database update,
// which the caller makes. A jockey who rides an entry or is engaged in the
// agenda is the caller's to keep. Nothing for a key that names no jockey.
void DeleteJockey(ZDServer& server, int32_t jockey);
