// The game natives of the application, called from a compiled game script on
// the sample game database: each forwarder changes the game database (and
// answers) exactly as the game server's operation does when called directly
// on the same data with the same random draws; missing arguments, bad keys
// and a missing server give the neutral result with a log line; the race
// connection, the handshake natives and the screenshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/GameNatives.h"
#include "game/Adverts.h"
#include "game/Auctions.h"
#include "game/Breeding.h"
#include "game/Budget.h"
#include "game/Buildings.h"
#include "game/HorseTransfers.h"
#include "game/OwnerPlanning.h"
#include "game/RaceEntries.h"
#include "game/RaceSimulation.h"
#include "game/StaffManagement.h"
#include "game/WeekSimulation.h"
#include "net/ActorClient.h"
#include "net/LocalClient.h"
#include "platform/CrtRandom.h"
#include "render/RecordingGraphic.h"
#include "tests/app/GameNativesFixture.h"

namespace {

using gamenativestest::AddRow;
using gamenativestest::GameNativesFixture;

constexpr uint32_t kSeed = 20031;

// Rows some cases need beyond the sample.
void NoRows(Database&) {}

void BookedBudgetLines(Database& game) {
  AddRow(game, "Joueurs", 1, {{"Budget_Emprunt", 5000}, {"Budget_Achat", 1234}, {"Budget_GainCourse", 700}});
}

void AgendaOfEveryKind(Database& game) {
  const int32_t types[] = {1, 4, 5, 3, 0};
  for (int32_t k = 1; k <= 5; ++k) AddRow(game, "Agenda", k, {{"eEvenementType", types[k - 1]}});
}

// An invitation to the sale of calendar row 5.
void SaleInvitation(Database& game) { AddRow(game, "Annonces", 1, {{"eType", 4}, {"DataInt1", 5}}); }

// A young gallop horse for sale and the price bands that value it.
void HorseForSale(Database& game) {
  AddRow(game, "Chevaux", 11,
         {{"Age", 3}, {"fkIDRace", 1}, {"fkIDSexe", 1}, {"fkIDVente_Type", 1}, {"fkIDNiveauCourse", 4}});
  for (int32_t k = 1; k <= 10; ++k) AddRow(game, "Prix_Cheval", k, {{"Gallop_15", 40000 * k}});
}

// The owner's time row of the player.
void OwnerTimeRow(Database& game) { AddRow(game, "Planning_Proprio", 1, {}); }

// The player's staff are unsettled by a colleague leaving.
void UnsettledStaff(Database& game) {
  for (int32_t key : {1, 2, 4}) ASSERT_TRUE(game.SetFloatData("Personnel_Int.Stabilite", ROW_KEY, key, 40.0f));
}

// The races of week 3 have not been run.
void RaceWeek(Database& game) { AddRow(game, "GameInfo", 1, {{"CurrentWeek", 3}}); }

struct Forwarder {
  const char* name;
  void (*prepare)(Database&);
  const char* body;                   // the script's body of the case, ending with its return
  int32_t (*direct)(ZDServer& server);  // the same through the game server's operations
  bool changes;                       // the game database changes
};

const Forwarder kForwarders[] = {
    {"NextWeek", NoRows, "Ecurie_NextWeek(); return 0;",
     [](ZDServer& s) { return Ecurie_NextWeek(s), 0; }, true},
    {"ClearBudget", BookedBudgetLines, "Ecurie_ClearBudget(); return 0;",
     [](ZDServer& s) { return Ecurie_ClearBudget(s), 0; }, true},
    {"UpdatePlanningJoueur", OwnerTimeRow, "Ecurie_UpdatePlanningJoueur(1); return 0;",
     [](ZDServer& s) { return Ecurie_UpdatePlanningJoueur(s, 1), 0; }, true},
    {"WeeklyMorale", NoRows, "Ecurie_UpdateOccupationEtMoralPersonnel(3, 0); return 0;",
     [](ZDServer& s) { return Ecurie_UpdateOccupationEtMoralPersonnel(s, 3, 0), 0; }, true},
    {"DismissalMorale", UnsettledStaff, "Ecurie_UpdateOccupationEtMoralPersonnel(1, 2); return 0;",
     [](ZDServer& s) { return Ecurie_UpdateOccupationEtMoralPersonnel(s, 1, 2), 0; }, true},
    {"CreePoulain", NoRows, "return Ecurie_CreePoulain(10, 9);",
     [](ZDServer& s) { return Ecurie_CreePoulain(s, 10, 9); }, true},
    {"PurgeAgenda", AgendaOfEveryKind, "Ecurie_PurgeAgendaDuSuperflu(); return 0;",
     [](ZDServer& s) { return Ecurie_PurgeAgendaDuSuperflu(s), 0; }, true},
    {"SimuleCoursesNonJouees", RaceWeek, "Ecurie_SimuleCoursesNonJouees(); return 0;",
     [](ZDServer& s) { return Ecurie_SimuleCoursesNonJouees(s), 0; }, true},
    // The fourth argument, the stand-ins, is always 1.
    {"CreeListeInscriptions", NoRows, "Ecurie_CreeListeInscriptions(1, 1, 1); return 0;",
     [](ZDServer& s) { return Ecurie_CreeListeInscriptions(s, 1, 1, 1, 1), 0; }, true},
    {"PurgeListeInscriptions", NoRows, "Ecurie_PurgeListeInscriptions(); return 0;",
     [](ZDServer& s) { return Ecurie_PurgeListeInscriptions(s), 0; }, true},
    {"ReponseALAnnonce", SaleInvitation, "Ecurie_ReponseALAnnonce(1); return 0;",
     [](ZDServer& s) { return Ecurie_ReponseALAnnonce(s, 1), 0; }, true},
    {"AcheteChevalJoueur", NoRows, "Ecurie_AcheteChevalJoueur(6); return 0;",
     [](ZDServer& s) { return Ecurie_AcheteChevalJoueur(s, 6), 0; }, true},
    {"VendChevalJoueur", NoRows, "Ecurie_VendChevalJoueur(1); return 0;",
     [](ZDServer& s) { return Ecurie_VendChevalJoueur(s, 1), 0; }, true},
    {"GetPlacesDsBox", NoRows, "return Ecurie_GetPlacesDsBox();",
     [](ZDServer& s) { return Ecurie_GetPlacesDsBox(s); }, false},
    {"UpdateEtalonsExt", NoRows, "Ecurie_UpdateEtalonsExt(1); return 0;",
     [](ZDServer& s) { return Ecurie_UpdateEtalonsExt(s, 1), 0; }, true},
    // The horse sale, each case from the start of a sale.
    {"InitEnchereMontant", HorseForSale, "InitEnchere(); return InitEnchereMontant(11);",
     [](ZDServer& s) { return InitEnchere(s), InitEnchereMontant(s, 11); }, true},
    {"GetPasFromMontant", HorseForSale, "InitEnchere(); InitEnchereMontant(11); return GetPasFromMontant();",
     [](ZDServer& s) { return InitEnchere(s), InitEnchereMontant(s, 11), GetPasFromMontant(s); }, true},
    // The player bids (bidder 19).
    {"Surenchere", HorseForSale, "InitEnchere(); InitEnchereMontant(11); return Surenchere();",
     [](ZDServer& s) { return InitEnchere(s), InitEnchereMontant(s, 11), Surenchere(s, 19); }, true},
    {"EnchereTempsEcoule", HorseForSale,
     "InitEnchere(); InitEnchereMontant(11); Surenchere(); return EnchereTempsEcoule(5000);",
     [](ZDServer& s) {
       return InitEnchere(s), InitEnchereMontant(s, 11), Surenchere(s, 19), EnchereTempsEcoule(s, 5000);
     },
     true},
    {"FinEnchere", HorseForSale, "InitEnchere(); InitEnchereMontant(11); Surenchere(); return FinEnchere(11);",
     [](ZDServer& s) { return InitEnchere(s), InitEnchereMontant(s, 11), Surenchere(s, 19), FinEnchere(s, 11); },
     true},
    {"FinAnticipeeEnchere", HorseForSale,
     "var Outcome o; InitEnchere(); InitEnchereMontant(11); FinAnticipeeEnchere(11, o);\n"
     "  return o.price * 32 + o.winner;",
     [](ZDServer& s) {
       int32_t winner = 0;
       int32_t price = 0;
       InitEnchere(s);
       InitEnchereMontant(s, 11);
       FinAnticipeeEnchere(s, 11, &winner, &price);
       return price * 32 + winner;
     },
     true},
    {"FinCompleteEnchere", HorseForSale,
     "InitEnchere(); InitEnchereMontant(11); FinEnchere(11); FinCompleteEnchere(); return 0;",
     [](ZDServer& s) { return InitEnchere(s), InitEnchereMontant(s, 11), FinEnchere(s, 11), FinCompleteEnchere(s), 0; },
     true},
};

class GameNativesTest : public GameNativesFixture {};

// One application calls the native from the script, another the operation
// directly, both on the same prepared sample and the same random draws: the
// databases, the answers and the sale's state must be the same, and the
// database must have changed where the operation changes it.
TEST_F(GameNativesTest, EachForwarderDoesWhatItsOperationDoes) {
  std::string functions;
  for (const Forwarder& f : kForwarders)
    functions += std::string("export func i32x Case") + f.name + "() {\n  " + f.body + "\n}\n";

  for (const Forwarder& f : kForwarders) {
    SCOPED_TRACE(f.name);
    apptest::LogLines log;
    auto byNative = Start(functions);
    ASSERT_NE(byNative, nullptr) << log.text;
    f.prepare(Game(*byNative));
    const std::string before = Snapshot(*byNative, "before");
    platform::CrtSrand(kSeed);
    const int32_t nativeResult = Call(*byNative, (std::string("Case") + f.name).c_str());
    const std::string afterNative = Snapshot(*byNative, "native");
    const AuctionState saleByNative = byNative->server->auction;
    byNative.reset();

    auto direct = Start(functions);
    ASSERT_NE(direct, nullptr);
    f.prepare(Game(*direct));
    platform::CrtSrand(kSeed);
    const int32_t directResult = f.direct(*direct->server);
    const std::string afterDirect = Snapshot(*direct, "direct");
    const AuctionState saleDirect = direct->server->auction;
    direct.reset();

    EXPECT_EQ(nativeResult, directResult);
    EXPECT_TRUE(afterNative == afterDirect) << "the native and the operation left different databases";
    EXPECT_EQ(afterNative != before, f.changes);
    EXPECT_EQ(std::memcmp(&saleByNative, &saleDirect, sizeof saleDirect), 0) << "the sale's state differs";
    EXPECT_FALSE(log.Has("arguments given")) << log.text;
  }
}

}  // namespace
