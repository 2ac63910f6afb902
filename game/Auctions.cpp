// Horse sales: the sale's horses, its bidders and the auction of each horse.
#include "game/Auctions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Table.h"
#include "database/TableBase.h"
#include "game/Breeding.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseRemoval.h"
#include "game/HorseTransfers.h"
#include "game/HorseValue.h"
#include "game/SimRandom.h"
#include "game/ZDServer.h"
#include "script/ScriptArgList.h"

namespace {

constexpr int32_t kForSale = 1;          // "Chevaux.fkIDVente_Type" of a horse of the sale
constexpr int32_t kNotForSale = 0;
constexpr int32_t kWeeksPerYear = 52;
constexpr int32_t kInvitationText = 150;  // advert inviting the player to the sale
constexpr int32_t kReminderText = 151;    // information reminding him of it
constexpr int32_t kInvitationAdvert = 4;  // "Annonces.eType" of an invitation
constexpr int32_t kFirstBidText = 167;    // the text of a horse's first bid
constexpr int32_t kFirstBidderText = 163;
constexpr int32_t kLastBidderText = 166;
constexpr int32_t kStableBidders = 10;    // bidders 0 to 9 bid for computer stables
constexpr int32_t kMinBidStep = 10;       // the smallest bid step: one rounding unit
constexpr int32_t kPriceRoundingLimit = 100000;

using State = AuctionState;

void UpdateGameDatabase(ZDServer& server) {
  DatabaseManager* manager = server.GetDatabaseManager();
  DatabaseObject* game = manager != nullptr ? manager->GetDatabase(server.GetGameDatabase()) : nullptr;
  if (game != nullptr) game->Update();
}

// Makes the horse accessors see every horse (ghosts, boarders and horses
// without a stable included), or only those of one sale type.
void FilterAllHorses(ZDServer& server, int32_t saleType) {
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ghost = 4;
  server.horseFilter.ownedOnly = 0;
  server.horseFilter.saleType = saleType;
  server.FilterHorses();
}

// The horses for sale, boarded or not, with or without a stable.
std::vector<int32_t> HorsesForSale(ZDServer& server, bool ghostsToo) {
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ownedOnly = 0;
  server.horseFilter.saleType = kForSale;
  if (ghostsToo) server.horseFilter.ghost = 4;
  server.FilterHorses();
  std::vector<int32_t> keys;
  Join& ids = server.Col(GameColumn::Chevaux_Cheval_ID);
  const int32_t n = ids.GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t key = ids.GetInt(i, ROW_INDEX);
    if (key > 0) keys.push_back(key);
  }
  return keys;
}

// Deletes every horse of the sale still for sale and makes it final.
void DeleteHorsesForSale(ZDServer& server) {
  for (int32_t key : HorsesForSale(server, true)) DeleteHorse(server, key);
  UpdateGameDatabase(server);
}

// The first calendar row of a sale in that week; 0 when none.
int32_t SaleOfWeek(ZDServer& server, int32_t week) {
  server.FilterCalendar(kSaleEvent, week, ZDServer::kNoCondition, ZDServer::kNoCondition, ZDServer::kNoCondition);
  Join& sales = server.Col(GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID);
  return sales.GetNumRows() > 0 ? sales.GetInt(0, ROW_INDEX) : 0;
}

// True when an agenda row of the sale event type names the calendar row.
bool SaleInAgenda(ZDServer& server, int32_t sale) {
  Join& events = server.Col(GameColumn::Agenda_fkIDPlanningAnnee);
  TableBase* agenda = events.GetFirstTable();
  if (agenda == nullptr) return false;
  const int32_t rows = agenda->GetNumRows();
  for (int32_t i = 0; i < rows; ++i) {
    if (agenda->IsRowDeleted(i)) continue;
    if (events.GetInt(i, ROW_INDEX) == sale &&
        server.Col(GameColumn::Agenda_eEvenementType).GetInt(i, ROW_INDEX) == kSaleEvent)
      return true;
  }
  return false;
}

// The horses of a sale: sale number 1 offers yearlings of level 5, number 2
// yearlings of level 4 or 5, the others horses of 1 to 8 years of level 4 or
// 5.
void CreateSaleHorses(ZDServer& server, int32_t saleNumber) {
  const int32_t count = 20 + sim::RandomInt(0, 5);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t breed = sim::RandomInt(kBreedGallop, kBreedTrot);
    const int32_t age = saleNumber == 1 || saleNumber == 2 ? 1 : sim::RandomInt(1, 8);
    const int32_t level = saleNumber == 1 ? 5 : sim::RandomInt(4, 5);
    const int32_t horse = CreateRandomHorse(server, age, breed, level, 0);
    if (horse == 0) {
      Log("AnnounceNextSale: the horse table refused a horse for sale\n");
      return;
    }
    FilterAllHorses(server, 4);
    const GameRow h(server, horse);
    h.Set(GameColumn::Chevaux_fkIDVente_Type, kForSale);
    h.Set(GameColumn::Chevaux_Vente_Prix, 0);
    AssignPedigree(server, horse);
  }
}

// amount rounded down to a multiple of 100 when reference is above 100,000,
// else to a multiple of 10.
int32_t RoundDownPrice(int32_t amount, int32_t reference) {
  const int32_t unit = reference > kPriceRoundingLimit ? 100 : 10;
  int32_t rest = amount % unit;
  if (rest < 0) rest += unit;
  return amount - rest;
}

// 1.05 x (bid + step): the least a bidder's limit must reach to follow.
double NextBidNeed(const State& a) { return 1.05 * (static_cast<double>(a.currentBid) + a.step); }

// The computer bidders' factor of the horse's value that makes their limit.
float LimitFactor(int32_t c) {
  if (c < 15) return 0.6f;
  if (c < 20) return sim::Uniform(0.65f, 0.7f);
  if (c < 30) return sim::Uniform(0.7f, 0.8f);
  if (c < 50) return sim::Uniform(0.8f, 0.9f);
  if (c < 80) return sim::Uniform(0.9f, 1.0f);
  if (c < 90) return sim::Uniform(1.0f, 1.1f);
  if (c < 95) return sim::Uniform(1.1f, 1.2f);
  // The draw reaches 100 too: it falls in the last band.
  return sim::Uniform(1.2f, 1.3f);
}

int32_t ClampInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A bidder's budget for the sale: 0.8 B to 1.2 B.
int32_t DrawBudget(double b) {
  const int32_t low = sim::TruncateToInt(0.8 * b);
  const int32_t high = sim::TruncateToInt(1.2 * b);
  const int64_t span = static_cast<int64_t>(high) - low;
  const int32_t extra = sim::RandomInt(0, ClampInt(span < 0 ? -span : span));
  return ClampInt(static_cast<int64_t>(low) + extra);
}

// Adds a bidder's row to "AcheteursEnchere".
void AddBidderName(ZDServer& server, const char* name) {
  Join& names = server.Col(GameColumn::AcheteursEnchere_Name);
  TableBase* table = names.GetFirstTable();
  if (table == nullptr) return;
  const int32_t row = table->AddRow(0);
  if (row >= 0) names.SetString(row, ROW_INDEX, name);
}

// The keys of the computer stables: those no player owns (rows marked
// deleted left out).
std::vector<int32_t> ComputerStables(ZDServer& server) {
  std::vector<int32_t> keys;
  Join& ids = server.Col(GameColumn::Ecurie_Ecurie_ID);
  Join& player = server.Col(GameColumn::Ecurie_fkIDPlayer);
  const int32_t n = ids.GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t key = ids.GetInt(i, ROW_INDEX);
    if (key > 0 && player.GetInt(i, ROW_INDEX) == 0) keys.push_back(key);
  }
  return keys;
}

// The names of the computer stables.
std::vector<std::string> StableNames(ZDServer& server) {
  std::vector<std::string> names;
  for (int32_t key : ComputerStables(server)) names.emplace_back(server.Col(GameColumn::Ecurie_Nom).GetString(key, ROW_KEY));
  return names;
}

// The stable a horse won by computer bidder b joins: the computer stable
// whose name the bidder carries (bidders 0 to 9), else one drawn at random
// (the bidders with a person's name); 0 when there is no computer stable.
int32_t WinnerStable(ZDServer& server, int32_t bidder) {
  const std::vector<int32_t> stables = ComputerStables(server);
  if (stables.empty()) return 0;
  if (bidder < kStableBidders) {
    const std::string name = server.Col(GameColumn::AcheteursEnchere_Name).GetString(bidder, ROW_INDEX);
    for (int32_t key : stables)
      if (!name.empty() && name == server.Col(GameColumn::Ecurie_Nom).GetString(key, ROW_KEY)) return key;
  }
  return stables[static_cast<size_t>(sim::RandomInt(0, static_cast<int32_t>(stables.size()) - 1))];
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  for (const std::string& e : list)
    if (e == s) return true;
  return false;
}

int32_t CountDistinct(const std::vector<std::string>& names) {
  std::vector<std::string> seen;
  for (const std::string& n : names)
    if (!Contains(seen, n)) seen.push_back(n);
  return static_cast<int32_t>(seen.size());
}

bool ValidComputerBidder(int32_t b) { return b >= 0 && b < State::kComputerBidders; }

void PostBid(ZDServer& server, int32_t bid, int32_t bidder, int32_t text) {
  ScriptArgList notice;
  notice.At(0)->SetString("SurenchereCPU");
  notice.At(1)->SetInt(bid);
  notice.At(2)->SetInt(bidder);
  notice.At(3)->SetInt(text);
  notice.SetCount(4);
  server.PostNotice(notice);
}

// A bidder pays price out of its budget, never more than it holds; the
// amount paid.
int32_t Pay(State& a, int32_t bidder, int32_t price) {
  const int32_t paid = std::max(0, std::min(price, a.budgets[bidder]));
  a.budgets[bidder] -= paid;
  return paid;
}

// True when the player's stable has a free box place for one more horse.
bool PlayerHasABoxPlace(ZDServer& server) { return Ecurie_GetPlacesDsBox(server) > 0; }

// A horse sold to computer bidder b leaves the sale for a computer stable.
void SellToComputer(ZDServer& server, int32_t horse, int32_t bidder) {
  const int32_t stable = WinnerStable(server, bidder);
  FilterAllHorses(server, 4);
  const GameRow h(server, horse);
  h.Set(GameColumn::Chevaux_fkIDVente_Type, kNotForSale);
  if (stable != 0)
    h.Set(GameColumn::Chevaux_fkIDEcurie, stable);
  else
    Log("Auction: no computer stable takes horse %d\n", horse);
}

}  // namespace

void AnnounceNextSale(ZDServer& server, int32_t week) {
  // A sale in the first week of the year is announced in the last one.
  const int32_t next = SaleOfWeek(server, static_cast<int32_t>((static_cast<int64_t>(week) + 1) % kWeeksPerYear));
  if (next != 0) {
    if (SaleInAgenda(server, next)) {
      AddInformation(server, kInfoHorses, kReminderText);
    } else {
      const int32_t row = AddAnnonce(server, kInvitationAdvert, kInvitationText);
      if (row >= 0) server.Col(GameColumn::Annonces_DataInt1).SetInt(row, ROW_INDEX, next);
    }
  }

  const int32_t sale = SaleOfWeek(server, week);
  if (sale == 0) return;
  const int32_t numbered = server.Col(GameColumn::Planning_Annee_fkIDNextVente).GetInt(sale, ROW_KEY);
  const int32_t saleNumber = server.Col(GameColumn::Planning_Annee_Vente_Num).GetInt(numbered, ROW_KEY);
  DeleteHorsesForSale(server);
  CreateSaleHorses(server, saleNumber);
}

void InitEnchere(ZDServer& server) {
  State& a = server.auction;
  Join& names = server.Col(GameColumn::AcheteursEnchere_Name);
  if (TableBase* table = names.GetFirstTable()) {
    table->DeleteAllRows();
    UpdateGameDatabase(server);
  }

  // The mean value of the horses for sale; without any, every budget is 0.
  const std::vector<int32_t> horses = HorsesForSale(server, false);
  int64_t sum = 0;
  for (int32_t h : horses) sum += HorseValue(server, h);
  const int64_t mean = horses.empty() ? 0 : sum / static_cast<int64_t>(horses.size());
  const double b = 4.0 * static_cast<double>(mean);

  const std::vector<std::string> stables = StableNames(server);
  const int32_t distinct = CountDistinct(stables);
  std::vector<std::string> used;
  char name[kHumanNameSize];
  for (int32_t i = 0; i < State::kComputerBidders; ++i) {
    a.budgets[i] = DrawBudget(b);
    a.texts[i] = sim::RandomInt(kFirstBidderText, kLastBidderText);
    // The first ten bid in the name of computer stables, each stable once;
    // when no stable name is left the bidder gets a person's name.
    if (i < kStableBidders && static_cast<int32_t>(used.size()) < distinct) {
      std::string chosen;
      do {
        chosen = stables[static_cast<size_t>(sim::RandomInt(0, static_cast<int32_t>(stables.size()) - 1))];
      } while (Contains(used, chosen));
      used.push_back(chosen);
      AddBidderName(server, chosen.c_str());
    } else {
      GenerateHumanName(server, name, sizeof(name));
      AddBidderName(server, name);
    }
  }
  a.texts[State::kPlayer] = sim::RandomInt(kFirstBidderText, kLastBidderText);
}

int32_t InitEnchereMontant(ZDServer& server, int32_t horse) {
  State& a = server.auction;
  a.bidMade = 0;
  a.elapsed = 0;
  FilterAllHorses(server, 4);
  if (!IsHorseKey(server, horse)) Log("InitEnchereMontant: no horse of key %d\n", horse);
  a.saleValue = HorseValue(server, horse);

  const float share = sim::Uniform(0.4f, 0.6f);
  const int32_t opening = sim::TruncateToInt(static_cast<double>(a.saleValue) * share);
  a.startAmount = RoundDownPrice(opening, opening);
  a.currentBid = a.startAmount;

  a.activeBidders = State::kBidders;
  for (int32_t i = 0; i < State::kComputerBidders; ++i) {
    const float factor = LimitFactor(sim::RandomInt(0, 100));
    const int32_t limit = sim::TruncateToInt(static_cast<double>(a.saleValue) * factor);
    a.limits[i] = limit < a.budgets[i] ? limit : a.budgets[i];
    a.reactions[i] = sim::RandomInt(1000, 5000);
  }
  a.lastBidder = State::kNoBidder;
  return a.startAmount;
}

int32_t GetPasFromMontant(ZDServer& server) {
  State& a = server.auction;
  // A cheap horse's step would round down to 0 and its bidding never end:
  // the step is at least the rounding unit.
  a.step = std::max(RoundDownPrice(sim::TruncateToInt(0.07 * a.startAmount), a.startAmount), kMinBidStep);
  return a.step;
}

int32_t Surenchere(ZDServer& server, int32_t bidder) {
  State& a = server.auction;
  if (bidder < 0 || bidder >= State::kBidders) {
    Log("Surenchere: no bidder %d\n", bidder);
    return a.currentBid;
  }
  if (bidder == a.lastBidder) return a.currentBid;
  if (bidder == State::kPlayer && !PlayerHasABoxPlace(server)) {
    // Winning would take the horse past the stable's boxes.
    Log("Surenchere: the player has no free box place; his bid is refused\n");
    return a.currentBid;
  }

  a.elapsed = 0;
  const bool first = a.bidMade == 0;
  if (first) {
    a.currentBid = a.startAmount;
    a.bidMade = 1;
  } else {
    a.currentBid = ClampInt(static_cast<int64_t>(a.currentBid) + a.step);
  }
  a.lastBidder = bidder;
  PostBid(server, a.currentBid, bidder, first ? kFirstBidText : a.texts[bidder]);

  const double need = NextBidNeed(a);
  int32_t out = 0;
  for (int32_t i = 0; i < State::kComputerBidders; ++i) out += a.limits[i] < need ? 1 : 0;
  a.activeBidders = State::kBidders - out;
  return a.currentBid;
}

int32_t EnchereTempsEcoule(ZDServer& server, int32_t dt) {
  State& a = server.auction;
  a.elapsed = ClampInt(static_cast<int64_t>(a.elapsed) + dt);
  if (a.elapsed >= kAuctionCloseTime) return a.currentBid;
  for (int32_t i = 0; i < State::kComputerBidders; ++i) {
    if (!(NextBidNeed(a) <= a.limits[i] && a.reactions[i] <= a.elapsed)) continue;
    Surenchere(server, i);
    // Everyone still in the race takes a new time to react: the fewer they
    // are, the longer they think.
    const double need = NextBidNeed(a);
    const int64_t spread = 990 * (11 - static_cast<int64_t>(a.activeBidders));
    for (int32_t j = 0; j < State::kComputerBidders; ++j)
      if (need <= a.limits[j]) a.reactions[j] = 1000 + sim::RandomInt(0, ClampInt(spread < 0 ? -spread : spread));
  }
  return a.currentBid;
}

int32_t FinEnchere(ZDServer& server, int32_t horse) {
  State& a = server.auction;
  if (a.lastBidder == State::kPlayer) {
    if (!PlayerHasABoxPlace(server)) {
      // His stable filled up since his bid: the horse does not go into a
      // full stable, it stays unsold.
      Log("FinEnchere: the player has no free box place for horse %d; it stays unsold\n", horse);
      return State::kNoBidder;
    }
    FilterAllHorses(server, 4);
    Ecurie_AcheteChevalJoueur(server, horse);
  } else if (ValidComputerBidder(a.lastBidder)) {
    Pay(a, a.lastBidder, sim::TruncateToInt(1.05 * a.currentBid));
    SellToComputer(server, horse, a.lastBidder);
  }
  return a.lastBidder;
}

void FinAnticipeeEnchere(ZDServer& server, int32_t horse, int32_t* winner, int32_t* price) {
  State& a = server.auction;
  int32_t w = 0;
  for (int32_t i = 1; i < State::kComputerBidders; ++i)
    if (a.limits[i] >= a.limits[w]) w = i;
  const int32_t paid = Pay(a, w, sim::TruncateToInt(1.05 * a.limits[w]));
  SellToComputer(server, horse, w);
  if (winner != nullptr) *winner = w;
  if (price != nullptr) *price = paid;
}

void FinCompleteEnchere(ZDServer& server) { DeleteHorsesForSale(server); }
