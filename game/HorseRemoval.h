#pragma once
// Deleting a horse from the game. Row keys are given again to new rows (the
// smallest free key), so whatever still named a deleted horse would pass to
// the next horse of its key: its planning and agenda, the calendar's places
// (the year's gains are summed from them), the sire and dam links of its
// offspring, the rankings and the informations about it.
#include <cstdint>

class ZDServer;

// Marks the horse's row deleted with the rows that belong to it alone (its
// planning and agenda entries) and clears every link to it elsewhere: the
// calendar places it won (the race keeps its prize for the jockey and the
// stable), the "fkIDPere" and "fkIDMere" of its offspring, its "Top10" and
// "Informations" links. The deletion becomes final at the next database
// update, which the caller makes. Nothing for a key that names no horse.
void DeleteHorse(ZDServer& server, int32_t horse);
