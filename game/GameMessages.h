#pragma once
// The three message tables the scripts show the player: "Informations"
// (messages to the player), "News" (news of the racing world) and "Annonces"
// (the weekly magazine's adverts). Each adds a row whose kind and formatted
// text key are set; every other column keeps the value a new row gets (0, 0.0
// or the empty text), so callers fill what their message refers to.
#include <cstdint>

class ZDServer;

// Kinds of "Informations.eType".
constexpr int32_t kInfoHorses = 0;     // horses and the calendar
constexpr int32_t kInfoStaff = 1;      // staff
constexpr int32_t kInfoObjective = 2;  // objectives
constexpr int32_t kInfoStable = 3;     // the stable, its money and the weather

// Each returns the row index of the new row, -1 when no row could be added
// (no game database bound, or the table refused it).
int32_t AddInformation(ZDServer& server, int32_t kind, int32_t textKey);
int32_t AddNews(ZDServer& server, int32_t kind, int32_t textKey);
int32_t AddAnnonce(ZDServer& server, int32_t kind, int32_t textKey);
