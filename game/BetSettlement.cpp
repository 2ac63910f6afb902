// Settlement of the bets of the current race.
#include "game/BetSettlement.h"

#include <new>

#include "database/Join.h"
#include "game/Budget.h"
#include "game/QuickRace.h"
#include "game/SimRandom.h"
#include "game/RacePrizes.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kChosenMax = 6;

// The late accessor on bookmaker odds 4, 5 or 6 (index 3 to 5), bound on the
// game database the first time a settlement needs it; the server releases
// it with its other accessors.
Join* LateBookmaker(ZDServer& s, int32_t index) {
  Join** slot = index == 3 ? &s.lateBookmaker4 : (index == 4 ? &s.lateBookmaker5 : &s.lateBookmaker6);
  if (*slot == nullptr) {
    DatabaseObject* game = stable::GameDatabaseObject(s);
    void* memory = s.Block().Alloc(sizeof(Join));
    if (memory == nullptr) return nullptr;
    *slot = new (memory) Join(game, kLateBoundColumns[index - 3]);
  }
  return *slot;
}

// The locked bookmaker odds of the bet's k-th horse (0 to 5).
float BookmakerOdds(ZDServer& s, int32_t bet, int32_t k) {
  static const GameColumn kBound[3] = {GameColumn::Paris_Cote_Bookmaker, GameColumn::Paris_Cote_Bookmaker2,
                                       GameColumn::Paris_Cote_Bookmaker3};
  if (k < 3) return s.Col(kBound[k]).GetFloat(bet, ROW_INDEX);
  Join* late = LateBookmaker(s, k);
  return late != nullptr ? late->GetFloat(bet, ROW_INDEX) : 0.0f;
}

bool FirstOrSecond(int32_t place) { return place == 1 || place == 2; }
bool InFirstThree(int32_t place) { return place >= 1 && place <= 3; }

// The payout of a bet of stake m and type; p and o are the places and odds
// of its horses, R the number of runners.
double Payout(int32_t type, double m, const int32_t p[kChosenMax], const double o[kChosenMax], double R) {
  switch (type) {
    case 1:
      return p[0] == 1 ? m * (1.0 + 0.8 * o[0]) : 0.0;
    case 2:
      return FirstOrSecond(p[0]) ? m * (1.0 + 0.00625 * R * o[0]) : 0.0;
    case 3:
      return InFirstThree(p[0]) ? m * (1.0 + 0.0027777778 * R * o[0]) : 0.0;
    case 4:
      if (!FirstOrSecond(p[0]) || !FirstOrSecond(p[1])) return 0.0;
      return m + 1.6 * (o[0] * m * R / 128.0 + o[1] * m * R / 128.0);
    case 5: {
      if (!FirstOrSecond(p[0]) || !FirstOrSecond(p[1])) return 0.0;
      const double first = p[0] == 1 ? o[0] * m : o[0] * m * R / 128.0;
      return p[1] == 2 ? m * (o[1] + 2.0) + first : m * (1.0 + 0.00625 * R * o[1]) + first;
    }
    case 6:
      return p[0] == 1 && p[1] == 2 ? m + 1.6 * (m * o[1] + m * o[0]) : 0.0;
    case 7:
      if (!InFirstThree(p[0]) || !InFirstThree(p[1]) || !InFirstThree(p[2])) return 0.0;
      return m + 2.4 * (m * R * o[1] / 288.0 + m * R * o[0] / 288.0 + m * R * o[2] / 288.0);
    case 8:
      return p[0] == 1 && p[1] == 2 && p[2] == 3 ? m + 2.4 * (m * o[1] + m * o[0] + m * o[2]) : 0.0;
    case 9:
      if (!InFirstThree(p[0])) return 0.0;
      return p[0] == 1 ? m * (1.0 + (1.0 + R / 128.0) * o[0] * 0.26666668) : m * (1.0 + 0.003125 * R * o[0]);
    case 10:
      for (int32_t k = 0; k < kChosenMax; ++k)
        if (p[k] != k + 1) return 0.0;
      return m + 2.4 * m * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5]);
    default:
      return 0.0;
  }
}

// The horses a bet needs: 1, 2, 3 or 6.
int32_t HorsesOf(int32_t type) {
  if (type >= 4 && type <= 6) return 2;
  if (type == 7 || type == 8) return 3;
  if (type == 10) return kChosenMax;
  return 1;
}

void AddToInt(Join& column, int32_t key, int64_t amount) {
  column.SetInt(key, ROW_KEY, stable::AddMoney(column.GetInt(key, ROW_KEY), amount));
}

}  // namespace

int32_t Reunions_CalculeGains(ZDServer& server) {
  ZDServer& s = server;
  // Sorted position i is start number i + 1.
  s.SortEntriesByGrid(s.CurrentRaceId());
  Join& grid = s.Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille);
  Join& place = s.Col(GameColumn::CurrentRace_Inscriptions_Classement);
  Join& finalOdds = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Finale);
  const int32_t runners = grid.GetNumRows();

  Join& lastRaceNet = s.Col(GameColumn::Joueurs_Paris_RapportEnjeuxGains_UneCourse);
  Join& lastRaceGains = s.Col(GameColumn::Joueurs_Paris_Gains);
  for (int32_t i = 0; i < lastRaceNet.GetNumRows(); ++i) {
    lastRaceNet.SetInt(i, ROW_INDEX, 0);
    lastRaceGains.SetInt(i, ROW_INDEX, 0);
  }

  Join& stake = s.Col(GameColumn::Paris_Montant);
  Join& numbers = s.Col(GameColumn::Paris_Numeros_ilist);
  Join& settled = s.Col(GameColumn::Paris_bRegle);
  Join& betRace = s.Col(GameColumn::Paris_fkIDCourse);
  const int32_t race = s.CurrentRaceId();
  for (int32_t bet = 0; bet < stake.GetNumRows(); ++bet) {
    // A bet is paid once, by the race it was placed on ("fkIDCourse"); a bet
    // that names no race is paid by the first race settled after it was
    // placed. It stays in the table with its gains for the result screens,
    // marked settled so that the meeting's further races leave it alone.
    if (settled.GetInt(bet, ROW_INDEX) != 0) continue;
    const int32_t on = betRace.GetInt(bet, ROW_INDEX);
    if (on != 0 && on != race) continue;
    settled.SetInt(bet, ROW_INDEX, 1);
    const int32_t m = stake.GetInt(bet, ROW_INDEX);
    const int32_t type = s.Col(GameColumn::Paris_TypeParis).GetInt(bet, ROW_INDEX);
    const bool pool = s.Col(GameColumn::Paris_Paris).GetInt(bet, ROW_INDEX) == kPoolBet;
    const int32_t chosen = numbers.GetListSize(bet, ROW_INDEX);
    int32_t p[kChosenMax] = {};
    double o[kChosenMax] = {};
    for (int32_t k = 0; k < HorsesOf(type); ++k) {
      // A start number outside the field names no horse: no place, no odds.
      const int32_t number = k < chosen ? numbers.GetListInt(bet, ROW_INDEX, k) : 0;
      if (number >= 1 && number <= runners) {
        // A disqualified horse is placed nowhere.
        p[k] = EntryDisqualified(s, number - 1, ROW_SORTED) ? 0 : place.GetInt(number - 1, ROW_SORTED);
        o[k] = pool ? finalOdds.GetFloat(number - 1, ROW_SORTED) : 0.0;
      }
      if (!pool) o[k] = BookmakerOdds(s, bet, k);
    }
    const int32_t gains = sim::TruncateToInt(Payout(type, m, p, o, runners));
    const int32_t net = stable::AddMoney(gains, -static_cast<int64_t>(m));
    s.Col(GameColumn::Paris_Gains).SetInt(bet, ROW_INDEX, gains);
    s.Col(GameColumn::Paris_RapportGains).SetInt(bet, ROW_INDEX, net);

    const int32_t player = s.Col(GameColumn::Paris_fkIDJoueur).GetInt(bet, ROW_INDEX);
    AddToInt(s.Col(GameColumn::Joueurs_Paris_Enjeux), player, m);
    AddToTreasury(s, gains, GameColumn::Joueurs_Budget_GainPari, player);
    AddToInt(lastRaceGains, player, gains);
    AddToInt(lastRaceNet, player, net);
    AddToInt(s.Col(GameColumn::Joueurs_Paris_RapportEnjeuxGains), player, net);
  }

  // The prizes of the players' horses placed 1 to 6.
  stable::SortInRowOrder(place, 1);
  for (int32_t i = 0; i < place.GetNumRows(); ++i) {
    const int32_t q = place.GetInt(i, ROW_SORTED);
    const int32_t player = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).GetInt(i, ROW_SORTED);
    if (q < 1 || q > 6 || player == 0 || EntryDisqualified(s, i, ROW_SORTED)) continue;
    AddToTreasury(s, s.Col(GameColumn::CurrentRace_Inscriptions_Gains).GetInt(i, ROW_SORTED),
                  GameColumn::Joueurs_Budget_GainCourse, player);
  }
  return JockeyComment(s);
}
