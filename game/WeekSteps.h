#pragma once
// The steps of the weekly management tick (Ecurie_NextWeek), in the order the
// week runs them. Each reads and writes the game database through the
// server's accessors and working subsets and keeps nothing between calls; they
// are separate so that each can be run and checked on its own.
#include <cstdint>

class ZDServer;

// Weeks of a year and of the planning ring.
constexpr int32_t kWeeksPerYear = 52;
constexpr int32_t kPlanningWeeks = 70;
// "Chevaux.bFantome": retiring computer horse, retired, boarding over.
constexpr int32_t kGhostRetiring = 1;
constexpr int32_t kGhostRetired = 2;
constexpr int32_t kGhostBoardingOver = 3;
// Stable key 1, which some steps name directly (the human player's stable in a
// career game).
constexpr int32_t kStableOne = 1;
// "Chevaux.fkIDVente_Type" of a horse the player has put on sale.
constexpr int32_t kOnSale = 2;

// What the week reads before its first step.
struct WeekStart {
  int32_t week = 0;    // "GameInfo.CurrentWeek"
  int32_t year = 0;    // "GameInfo.CurrentYear"
  int32_t offset = 0;  // "GameInfo.OffsetPlanning"
  int32_t place = 0;   // the human player's "Joueurs.fkIDLieu"
  int32_t country = 0; // "Lieux.fkIDPays" of that place
};
WeekStart ReadWeekStart(ZDServer& server);

// The horse filter set to one ghost state (4: any), boarding state (0 not
// boarded, 1 boarded, other: any), owned only or not, and stable
// (ZDServer::kNoCondition: any); the other criteria as reset.
void SelectHorses(ZDServer& server, int32_t ghost, int32_t boarding, int32_t ownedOnly, int32_t stable);

// The stable manager (the human player's last staff member of type 6) sends
// the farrier, the vet and the osteopath and sets the equipment and the
// rations the stable knows, for every horse of the player's stable that is
// not boarded. Nothing without a manager.
void AutomaticCare(ZDServer& server, int32_t week, int32_t offset);

// With a morale manager (type 5) on the human player's staff, the game's
// management style is drawn again (1 to 4).
void DrawManagementType(ZDServer& server);

// Informations whose "bToutNeuf" is 0 go, the others lose the flag and go the
// week after; every news item goes. The deletions are made final.
void PurgeMessages(ZDServer& server);

// Each player's week: staff morale and occupation, budget, treasury, loan,
// building works and the staff dismissed.
void SettlePlayers(ZDServer& server);

// Boarders whose stay is over leave the game database.
void RemoveFinishedBoarders(ZDServer& server);
// News of the (up to) five richest retiring computer horses.
void AnnounceRetiringChampions(ZDServer& server);
// The race level a retiring horse's replacement is made at, from the mean of
// its initial power, acceleration and endurance: 1 up to 42, one more every 12
// points, 5 above 78.
int32_t ReplacementLevel(float mean);
// Every retiring computer horse is retired and replaced by a new horse of its
// breed and of the level its initial characteristics give, in a computer
// stable, with a pedigree.
void ReplaceRetiringHorses(ZDServer& server);
// Retired horses of the player's stable go to a computer stable (with an
// information); a retired horse leaves the game database unless it is the
// sire or dam of a horse of the player's stable.
void RemoveRetiredHorses(ZDServer& server);
// Horses the player has put on sale find a buyer (by his renown) or are
// withdrawn from sale.
void SellPlayerHorses(ZDServer& server);
// The price a horse of the player's of that value sells for at that renown
// of his: what the sale books on the week's horse sales line.
int32_t PlayerSalePrice(int32_t value, double renown);

// Objectives 9 and 10: the human player's horse holds the best time of its
// breed.
void CheckRecordObjectives(ZDServer& server);

// The next week: week, year (with the year-end jockey turnover and rankings)
// and planning offset written to "GameInfo". Returns the new week.
int32_t AdvanceCalendar(ZDServer& server, const WeekStart& start);
// At the year's end q = ceil(10%) of the jockeys are replaced by new ones.
void JockeyTurnover(ZDServer& server);
// "GameInfo.CurrentMonth" and "CurrentWeekInMonth" of the week from
// "SemaineParMois", with the informations of weeks 5 and 30. Returns the
// month (the row index of "SemaineParMois" and "MeteoParMois").
int32_t UpdateMonth(ZDServer& server, int32_t week);
// Frost and rain of the week for the month and the player's place and
// country, with the informations when the weather turns.
void DrawWeather(ZDServer& server, int32_t month, const WeekStart& start);
