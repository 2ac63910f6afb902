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
  // Two box buildings: a free place for the horse the player bids on.
  AddRow(game, "Batiments_DB", 3, {{"Type", 4}});
  for (int32_t slot : {2, 3}) AddRow(game, "Batiments", slot, {{"fkIDBatiment", 3}});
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

namespace {

// The natives declared with fewer parameters than they read.
const char* kShortDeclarations =
    "extern func i32x Database_Constructor(szx name);\n"
    "extern func i32x Database_Load(i32x db, szx file);\n"
    "extern func void Create_C_Joins(i32x db);\n"
    "extern func void Ecurie_UpdatePlanningJoueur();\n"
    "extern func void Ecurie_UpdateOccupationEtMoralPersonnel(i32x mode);\n"
    "extern func i32x Ecurie_CreePoulain(i32x mare);\n"
    "extern func void Ecurie_CreeListeInscriptions(i32x meeting, i32x group);\n"
    "extern func void Ecurie_ReponseALAnnonce();\n"
    "extern func void Ecurie_AcheteChevalJoueur();\n"
    "extern func void Ecurie_VendChevalJoueur();\n"
    "extern func void Ecurie_UpdateEtalonsExt();\n"
    "extern func i32x InitEnchereMontant();\n"
    "extern func i32x EnchereTempsEcoule();\n"
    "extern func i32x FinEnchere();\n"
    "extern func void FinAnticipeeEnchere(i32x horse);\n"
    "extern func void ConnectWorldRace(i32x player);\n"
    "extern func void SetHandshakeTimeBetweenTry();\n";

struct ShortCall {
  const char* body;
  const char* line;  // the log line it gives
};

const ShortCall kShortCalls[] = {
    {"Ecurie_UpdatePlanningJoueur(); return 7;", "Ecurie_UpdatePlanningJoueur: 0 arguments given, 1 expected\n"},
    {"Ecurie_UpdateOccupationEtMoralPersonnel(1); return 7;",
     "Ecurie_UpdateOccupationEtMoralPersonnel: 1 arguments given, 2 expected\n"},
    {"return Ecurie_CreePoulain(10);", "Ecurie_CreePoulain: 1 arguments given, 2 expected\n"},
    {"Ecurie_CreeListeInscriptions(1, 1); return 7;", "Ecurie_CreeListeInscriptions: 2 arguments given, 3 expected\n"},
    {"Ecurie_ReponseALAnnonce(); return 7;", "Ecurie_ReponseALAnnonce: 0 arguments given, 1 expected\n"},
    {"Ecurie_AcheteChevalJoueur(); return 7;", "Ecurie_AcheteChevalJoueur: 0 arguments given, 1 expected\n"},
    {"Ecurie_VendChevalJoueur(); return 7;", "Ecurie_VendChevalJoueur: 0 arguments given, 1 expected\n"},
    {"Ecurie_UpdateEtalonsExt(); return 7;", "Ecurie_UpdateEtalonsExt: 0 arguments given, 1 expected\n"},
    {"return InitEnchereMontant();", "InitEnchereMontant: 0 arguments given, 1 expected\n"},
    {"return EnchereTempsEcoule();", "EnchereTempsEcoule: 0 arguments given, 1 expected\n"},
    {"return FinEnchere();", "FinEnchere: 0 arguments given, 1 expected\n"},
    {"FinAnticipeeEnchere(1); return 7;", "FinAnticipeeEnchere: 1 arguments given, 2 expected\n"},
    {"ConnectWorldRace(1); return 7;", "ConnectWorldRace: 1 arguments given, 2 expected\n"},
    {"SetHandshakeTimeBetweenTry(); return 7;", "SetHandshakeTimeBetweenTry: 0 arguments given, 1 expected\n"},
};

// A native given fewer arguments than it reads does nothing: no operation
// runs on made-up values, the result is the neutral 0, a line says why.
TEST_F(GameNativesTest, MissingArgumentsDoNothingAndAreLogged) {
  std::string functions;
  for (size_t i = 0; i < std::size(kShortCalls); ++i)
    functions += "export func i32x Short" + std::to_string(i) + "() {\n  " + kShortCalls[i].body + "\n}\n";
  apptest::LogLines log;
  auto app = Start(functions, kShortDeclarations);
  ASSERT_NE(app, nullptr) << log.text;
  const std::string before = Snapshot(*app, "before");
  app->appState->Get();  // the menus
  for (size_t i = 0; i < std::size(kShortCalls); ++i) {
    SCOPED_TRACE(kShortCalls[i].body);
    log.text.clear();
    const int32_t result = Call(*app, ("Short" + std::to_string(i)).c_str());
    EXPECT_TRUE(log.Has(kShortCalls[i].line)) << log.text;
    EXPECT_FALSE(log.Has("ScriptVM::Arg")) << "an argument that is not there was read";
    if (std::strncmp(kShortCalls[i].body, "return", 6) == 0)
      EXPECT_EQ(result, 0);
    else
      EXPECT_EQ(result, 7);
  }
  EXPECT_TRUE(Snapshot(*app, "after") == before) << "the game database changed";
  EXPECT_EQ(app->appState->Get(), AppState::kMenus);
  const AuctionState untouched;
  EXPECT_EQ(std::memcmp(&app->server->auction, &untouched, sizeof untouched), 0);
}

// Keys that name nothing reach the operations, which refuse them with their
// own log lines and leave the game as it was.
TEST_F(GameNativesTest, KeysThatNameNothingChangeNothing) {
  struct BadKey {
    const char* body;
    int32_t result;
    const char* line;
  };
  const BadKey cases[] = {
      {"return Ecurie_CreePoulain(99, 9);", 0, "Ecurie_CreePoulain: no horse of key 99 or 9\n"},
      {"return Ecurie_CreePoulain(10, -4);", 0, "Ecurie_CreePoulain: no horse of key 10 or -4\n"},
      {"Ecurie_AcheteChevalJoueur(99); return 1;", 1, "Ecurie_AcheteChevalJoueur: no horse of key 99\n"},
      {"Ecurie_VendChevalJoueur(0); return 1;", 1, "Ecurie_VendChevalJoueur: no horse of key 0\n"},
      {"Ecurie_ReponseALAnnonce(42); return 1;", 1, "Ecurie_ReponseALAnnonce: no advert 42\n"},
  };
  std::string functions;
  for (size_t i = 0; i < std::size(cases); ++i)
    functions += "export func i32x Bad" + std::to_string(i) + "() {\n  " + cases[i].body + "\n}\n";
  apptest::LogLines log;
  auto app = Start(functions);
  ASSERT_NE(app, nullptr) << log.text;
  const std::string before = Snapshot(*app, "before");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].body);
    log.text.clear();
    EXPECT_EQ(Call(*app, ("Bad" + std::to_string(i)).c_str()), cases[i].result);
    EXPECT_TRUE(log.Has(cases[i].line)) << log.text;
  }
  EXPECT_TRUE(Snapshot(*app, "after") == before) << "the game database changed";
}

// Without a game server the forwarders do nothing and say so.
TEST_F(GameNativesTest, WithoutAGameServerTheForwardersDoNothing) {
  apptest::LogLines log;
  auto app = Start(
      "export func i32x Week() { Ecurie_NextWeek(); return 1; }\n"
      "export func i32x Places() { return Ecurie_GetPlacesDsBox(); }\n"
      "export func i32x Sale() { return InitEnchereMontant(6); }\n");
  ASSERT_NE(app, nullptr) << log.text;
  const std::string before = Snapshot(*app, "before");
  ZDServer* server = app->server;
  app->server = nullptr;
  EXPECT_EQ(Call(*app, "Week"), 1);
  EXPECT_EQ(Call(*app, "Places"), 0);
  EXPECT_EQ(Call(*app, "Sale"), 0);
  app->server = server;
  EXPECT_TRUE(log.Has("Ecurie_NextWeek: there is no game server\n")) << log.text;
  EXPECT_TRUE(log.Has("Ecurie_GetPlacesDsBox: there is no game server\n"));
  EXPECT_TRUE(log.Has("InitEnchereMontant: there is no game server\n"));
  EXPECT_TRUE(Snapshot(*app, "after") == before);
}

}  // namespace

namespace {

// A race simulation that only records the race view it is given.
class ViewRecorder : public RaceSimulation {
public:
  explicit ViewRecorder(WorldClient** seen) : seen_(seen) {}
  void Step(float, int32_t) override {}
  int32_t GetRaceState() const override { return kRunning; }
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }
  void SetLocalClient(WorldClient* view) override { *seen_ = view; }

private:
  WorldClient** seen_;
};

const char* kRaceFunctions =
    "export func i32x Connect(i32x player, i32x client) { ConnectWorldRace(player, client, \"a1b2\"); return 1; }\n"
    "export func i32x Tries() { return GetHandshakeNumTries(); }\n"
    "export func f32x Between() { return GetHandshakeTimeBetweenTry(); }\n"
    "export func i32x SetBetween(f32x seconds) { SetHandshakeTimeBetweenTry(seconds); return 1; }\n";

ScriptValue IntValue(int32_t v) {
  ScriptValue value;
  value.SetInt(v);
  return value;
}

ScriptValue CallWith(GameApp& app, const char* name, std::vector<ScriptValue> args) {
  ScriptValue result;
  EXPECT_EQ(app.script->Call(name, static_cast<int32_t>(args.size()), args.data(), &result), 0) << name;
  return result;
}

// On the race server the host's race view becomes the simulation's local
// client, and the loop goes to the race; the handshake natives answer 0
// there.
TEST_F(GameNativesTest, ConnectingOnTheRaceServerHandsTheViewToTheRace) {
  apptest::LogLines log;
  auto app = Start(kRaceFunctions);
  ASSERT_NE(app, nullptr) << log.text;
  app->appState->Get();
  WorldClient* seen = nullptr;
  int viewStandIn = 0;
  auto* view = reinterpret_cast<WorldClient*>(&viewStandIn);
  app->server->SetRaceSimulation(new ViewRecorder(&seen));
  app->server->SetRaceServerFlag(1);
  app->server->SetRaceView(view);

  CallWith(*app, "Connect", {IntValue(1), IntValue(0)});
  EXPECT_EQ(seen, view);
  EXPECT_EQ(app->appState->Get(), AppState::kRace);
  EXPECT_EQ(Call(*app, "Tries"), 0);
  EXPECT_EQ(CallWith(*app, "Between", {}).Float(), 0.0f);
  app->server->ClearRaceView();
}

// On a viewing machine the race actor greets the race server at the
// connection's peer and tries again until it answers; the handshake natives
// read and set its tries.
TEST_F(GameNativesTest, ConnectingOnAViewingMachineStartsTheHandshake) {
  apptest::LogLines log;
  auto app = Start(kRaceFunctions);
  ASSERT_NE(app, nullptr) << log.text;
  app->appState->Get();
  ZDServer& server = *app->server;
  server.SetActorPorts(9, 0);  // nobody answers on the discard port
  server.CreateRaceServer(0);
  auto* actor = dynamic_cast<ActorClient*>(server.GetRaceActor());
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(server.IsRaceServer(), 0);

  // A handle that names no connection connects nobody, but the loop still
  // goes to the race as the scripts asked.
  log.text.clear();
  CallWith(*app, "Connect", {IntValue(1), IntValue(0x7654321)});
  EXPECT_TRUE(log.Has("no connection to the race server, player 1 is not connected")) << log.text;
  EXPECT_TRUE(actor->IsIdle());
  EXPECT_EQ(app->appState->Get(), AppState::kRace);

  auto* peer = new LocalClient(app->net, nullptr, 0);
  CallWith(*app, "Connect", {IntValue(1), IntValue(static_cast<int32_t>(peer->GetHandle()))});
  EXPECT_FALSE(actor->IsIdle());
  EXPECT_TRUE(actor->IsHandshakePending());
  EXPECT_EQ(Call(*app, "Tries"), 0);
  EXPECT_FLOAT_EQ(CallWith(*app, "Between", {}).Float(), 1.0f);
  server.Tick(1.0f, 1);
  EXPECT_EQ(Call(*app, "Tries"), 1);

  ScriptValue seconds;
  seconds.SetFloat(0.25f);
  CallWith(*app, "SetBetween", {seconds});
  EXPECT_FLOAT_EQ(actor->GetTimeBetweenTries(), 0.25f);
  EXPECT_FLOAT_EQ(CallWith(*app, "Between", {}).Float(), 0.25f);
  server.Tick(0.3f, 1);
  EXPECT_EQ(Call(*app, "Tries"), 2);
  delete peer;
  server.DestroyRace();
  // Without an actor there are no tries to count.
  EXPECT_EQ(Call(*app, "Tries"), 0);
}

// Each screenshot of a run goes to the next "Screenshot<n>.tga", from 0.
TEST_F(GameNativesTest, ScreenshotsAreNumberedFromZeroInEachRun) {
  apptest::LogLines log;
  auto app = Start("export func i32x Shot() { TakeScreenshot(); return 1; }\n");
  ASSERT_NE(app, nullptr) << log.text;
  // Without a renderer there is nothing to take and no number is used.
  MultiApiGraphic* device = app->renderer;
  app->renderer = nullptr;
  EXPECT_EQ(Call(*app, "Shot"), 1);
  EXPECT_TRUE(log.Has("TakeScreenshot: there is no renderer, no screenshot is taken\n")) << log.text;
  EXPECT_EQ(app->gameNatives->NextScreenshot(), 0);

  RecordingGraphic renderer;
  app->renderer = &renderer;
  Call(*app, "Shot");
  Call(*app, "Shot");
  app->renderer = device;
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"Screenshot Screenshot0.tga", "Screenshot Screenshot1.tga"}));
  EXPECT_EQ(app->gameNatives->NextScreenshot(), 2);
}

}  // namespace

namespace {

// The application hands the race world's hooks to its server: a race of the
// sample database is made on the real race world, the player connected
// through the game native takes his runner, and the whole race is run,
// paid and told to the scripts.
TEST_F(GameNativesTest, TheRaceWorldMakesTheApplicationsRaces) {
  std::error_code e;
  std::filesystem::create_directories(folder_ / "msh/hippo", e);
  std::filesystem::copy(apptest::SourceDir() + "/data/msh/hippo/splines", folder_ / "msh/hippo/splines", e);
  ASSERT_FALSE(e) << e.message();
  apptest::LogLines log;
  auto app = Start(std::string(kRaceFunctions) +
                       "class Gui_Component;\n"
                       "extern func Gui_Component NewObject(Interface i);\n"
                       "extern func i32x ManagerComponent(Gui_Component c);\n"
                       "extern func void CreateRaceServer();\n"
                       "extern func void SimulateGame();\n"
                       "var Gui_Component root;\n"
                       "func i32x OnRaceFinished() { println(\"race finished\"); return 1; }\n"
                       "interface Root { OnRaceFinished RaceFinished; }\n"
                       "export func i32x MakeRace() { CreateRaceServer(); return 1; }\n"
                       "export func i32x WholeRace() { SimulateGame(); return 1; }\n",
                   gamenativestest::kNativeDeclarations,
                   "  root = NewObject(Root);\n"
                   "  ManagerComponent(root);\n");
  ASSERT_NE(app, nullptr) << log.text;
  ZDServer& server = *app->server;
  EXPECT_NE(server.GetRaceWorldHooks().createServerWorld, nullptr);
  server.SetActorPorts(0, 0);
  app->appState->Get();
  platform::CrtSrand(kSeed);

  Call(*app, "MakeRace");
  ASSERT_NE(server.GetRaceSimulation(), nullptr) << log.text;
  EXPECT_EQ(server.IsRaceServer(), 1);
  EXPECT_EQ(server.GetRaceSimulation()->GetRaceState(), RaceSimulation::kBeforeStart);

  CallWith(*app, "Connect", {IntValue(1), IntValue(0)});
  EXPECT_TRUE(log.Has("Player 1 take control of horse ")) << log.text;
  EXPECT_EQ(app->appState->Get(), AppState::kRace);

  Call(*app, "WholeRace");
  EXPECT_TRUE(log.Has("race finished\n")) << log.text;
  EXPECT_EQ(server.GetRaceSimulation(), nullptr);
}

}  // namespace

// Both game programs register the game natives of this table, by these
// names, in this order.
TEST(GameNativesTableTest, RegistersTheGameNativesInOrder) {
  const std::vector<std::string> expected = {
      "QuitGame", "StartRace", "ConnectWorldRace", "ForceStopRace", "GetClientRaceSpeed", "GetHandshakeNumTries",
      "GetHandshakeTimeBetweenTry", "SetHandshakeTimeBetweenTry", "SetCameraMode", "MouseMoveCamera", "GetRaceTime",
      "GetRaceDistanceDone", "GetRaceDistanceTotal", "GetNextObstacleDistance", "GetCravacheReserve", "Pick",
      "UpdateChevalInfo", "UpdateChevalInfoDEBUG", "CameraChangeFocus", "GetCameraFocus", "SetCameraFocus",
      "SetInfluenceClient", "GetPreRaceCourseInfo", "GetRaceCourseInfo", "TakeScreenshot", "ValidateConfigGFX",
      "Ecurie_NextWeek", "Ecurie_ClearBudget", "Ecurie_AnalyseFinanciere", "Ecurie_UpdatePlanningJoueur",
      "Ecurie_UpdateOccupationEtMoralPersonnel", "Ecurie_CreePoulain", "Ecurie_PurgeAgendaDuSuperflu",
      "Ecurie_SimuleCoursesNonJouees", "Ecurie_CreeListeInscriptions", "Ecurie_PurgeListeInscriptions",
      "Ecurie_ReponseALAnnonce", "Ecurie_AcheteChevalJoueur", "Ecurie_VendChevalJoueur", "Ecurie_GetPlacesDsBox",
      "Ecurie_UpdateEtalonsExt", "ProgressLoop", "SetLanguage", "GetChevalMinimapPosition", "InitEnchere",
      "InitEnchereMontant", "GetPasFromMontant", "Surenchere", "EnchereTempsEcoule", "FinEnchere",
      "FinAnticipeeEnchere", "FinCompleteEnchere", "SetBreakpoint", "SetDEBUGDisplay", "GetGamePort",
      "GetLoginTimeout", "CanOpenRacePort", "HostRiders", "GetGamePassword", "Login_Clean", "Login_Same",
      "Login_Network", "LoginTries_Take", "LoginTries_GiveBack", "LoginTries_Stall", "LoginTries_Spent",
      "Password_CheckLater", "Password_MakeLater", "Password_Drop",
      "NewPlayers_Left", "NewPlayers_Made", "IssueRacePass", "Login_Log", "Ecurie_PrixVenteJoueur", "GetRaceClock"};
  int count = 0;
  const GameNatives::Entry* table = GameNatives::Table(&count);
  std::vector<std::string> registered;
  for (int i = 0; i < count; ++i) {
    registered.push_back(table[i].name);
    EXPECT_NE(table[i].callback, nullptr) << table[i].name;
  }
  EXPECT_EQ(registered, expected);
}
