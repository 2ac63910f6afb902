#pragma once
// The game application in a scratch game folder with the sample settings and
// the sample game database, whose "ZDConstructor" loads that database and
// binds the game server to it. The tests then call the script's exported
// functions and look at the game database the natives changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/ZDServer.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"
#include "tests/app/AppTestSupport.h"

namespace gamenativestest {

// Declarations of the game natives as the game's scripts make them.
inline const char* kNativeDeclarations =
    "extern func i32x Database_Constructor(szx name);\n"
    "extern func i32x Database_Load(i32x db, szx file);\n"
    "extern func void Create_C_Joins(i32x db);\n"
    "typedef struct Outcome { i32x winner; i32x price; } Outcome;\n"
    "extern func void Ecurie_NextWeek();\n"
    "extern func void Ecurie_ClearBudget();\n"
    "extern func void Ecurie_UpdatePlanningJoueur(i32x player);\n"
    "extern func void Ecurie_UpdateOccupationEtMoralPersonnel(i32x mode, i32x staff);\n"
    "extern func i32x Ecurie_CreePoulain(i32x mare, i32x sire);\n"
    "extern func void Ecurie_PurgeAgendaDuSuperflu();\n"
    "extern func void Ecurie_SimuleCoursesNonJouees();\n"
    "extern func void Ecurie_CreeListeInscriptions(i32x meeting, i32x group, i32x breed);\n"
    "extern func void Ecurie_PurgeListeInscriptions();\n"
    "extern func void Ecurie_ReponseALAnnonce(i32x advert);\n"
    "extern func void Ecurie_AcheteChevalJoueur(i32x horse);\n"
    "extern func void Ecurie_VendChevalJoueur(i32x horse);\n"
    "extern func i32x Ecurie_GetPlacesDsBox();\n"
    "extern func void Ecurie_UpdateEtalonsExt(i32x breed);\n"
    "extern func void Ecurie_AnalyseFinanciere(i32x any);\n"
    "extern func void InitEnchere();\n"
    "extern func i32x InitEnchereMontant(i32x horse);\n"
    "extern func i32x GetPasFromMontant();\n"
    "extern func i32x Surenchere();\n"
    "extern func i32x EnchereTempsEcoule(i32x elapsed);\n"
    "extern func i32x FinEnchere(i32x horse);\n"
    "extern func void FinAnticipeeEnchere(i32x horse, Outcome result);\n"
    "extern func void FinCompleteEnchere();\n"
    "extern func void ConnectWorldRace(i32x player, i32x client, szx pass);\n"
    "extern func i32x GetHandshakeNumTries();\n"
    "extern func f32x GetHandshakeTimeBetweenTry();\n"
    "extern func void SetHandshakeTimeBetweenTry(f32x seconds);\n"
    "extern func void TakeScreenshot();\n";

// "ZDConstructor" loads the sample game database and binds the server.
inline const std::string kLoadGame =
    "  game = Database_Constructor(\"Game DB\");\n"
    "  Database_Load(game, \"game/Game.bdb\");\n"
    "  Create_C_Joins(game);\n";

class GameNativesFixture : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_FALSE(folder_.path.empty());
    SKIP_WITHOUT_OPENGL();
    ASSERT_TRUE(folder_.CopySampleSettings());
    std::error_code e;
    std::filesystem::create_directories(folder_ / "game", e);
    ASSERT_TRUE(std::filesystem::copy_file(apptest::SourceDir() + "/data/game/Game.bdb", folder_ / "game/Game.bdb",
                                           std::filesystem::copy_options::overwrite_existing, e));
  }

  // A started application whose script has the natives declared, the game
  // database loaded and bound, and extra (exported functions) at file level.
  // declarations replaces the usual declarations when given.
  // constructorExtra runs at the end of "ZDConstructor"; maker, when given,
  // makes the application's renderer.
  std::unique_ptr<GameApp> Start(const std::string& extra, const char* declarations = kNativeDeclarations,
                                 const std::string& constructorExtra = "", GameApp::RendererMaker maker = nullptr) {
    std::filesystem::remove(folder_ / "Zandrel.bxe");
    folder_.WriteScript(apptest::EntryScript(kLoadGame + constructorExtra,
                                             std::string(declarations) + "var i32x game;\n" + extra));
    auto app = std::make_unique<GameApp>();
    if (maker != nullptr) app->SetRendererMaker(maker);
    if (app->Init(nullptr, nullptr, nullptr, 1) != 0) return nullptr;
    if (app->server == nullptr || app->server->JoinsBound() == 0) return nullptr;
    return app;
  }

  static Database& Game(GameApp& app) { return *app.databases->AsDatabase(app.server->GetGameDatabase()); }

  // The game database as its file holds it now.
  std::string Snapshot(GameApp& app, const std::string& name) {
    const std::string file = folder_ / (name + ".bdb");
    EXPECT_TRUE(Game(app).Save(file.c_str(), 0)) << name;
    return apptest::ReadFile(file);
  }

  // Runs the exported function name with no arguments; its int result.
  static int32_t Call(GameApp& app, const char* name) {
    ScriptValue result;
    EXPECT_EQ(app.script->Call(name, 0, nullptr, &result), 0) << name;
    return result.Int();
  }

  apptest::GameFolder folder_;
};

// Rows the cases add to the sample before they run.
inline void AddRow(Database& game, const char* table, int32_t key,
                   const std::vector<std::pair<const char*, int32_t>>& cells) {
  Table* t = game.GetDatabaseTableByName(table);
  ASSERT_NE(t, nullptr) << table;
  if (t->KeyToRow(key) < 0) {
    ASSERT_GE(t->AddRow(key), 0) << table << " " << key;
  }
  for (const auto& [column, value] : cells)
    ASSERT_TRUE(game.SetIntData((std::string(table) + "." + column).c_str(), ROW_KEY, key, value))
        << table << "." << column;
}

}  // namespace gamenativestest
