#include "BndrunGame.h"

#include <cstdio>
#include <cstring>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/ManagementNatives.h"
#include "game/ZDServer.h"
#include "game/ZDServerNatives.h"
#include "race/RaceWorldRegistration.h"
#include "script/Parser.h"
#include "script/RandomSeeder.h"

namespace {

// The query slots of the server's nine working subsets and the scripts'.
constexpr int32_t kQuerySlots = 64;

}  // namespace

BndrunGame::BndrunGame() = default;

bool BndrunGame::TakeOption(int& argc, char** argv, const char** file) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--game") != 0) continue;
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "bndrun: --game needs a game database file\n");
      return false;
    }
    *file = argv[i + 1];
    for (int j = i + 2; j < argc; ++j) argv[j - 2] = argv[j];
    argc -= 2;
    break;
  }
  return true;
}

BndrunGame::~BndrunGame() {
  // The natives' holder goes before the server it refers to.
  natives_.reset();
  server_.reset();
  if (GetLogSink() == console_.get()) SetLogSink(nullptr);
}

bool BndrunGame::Open(const char* file, Parser& program, DatabaseManager& databases, NetManager& net,
                      GuiManager& gui, Schell& shell) {
  if (databases.GetNumQuery() < kQuerySlots) databases.SetNumQuery(kQuerySlots);
  const char* slash = std::strrchr(file, '/');
  const int32_t db = databases.CreateDatabase(slash != nullptr ? slash + 1 : file);
  if (db <= 0 || !databases.AsDatabase(db)->Load(file)) {
    std::printf("bndrun: %s is not a loadable game database\n", file);
    return false;
  }
  // The server writes through a console of its own; bndrun keeps the log on
  // stdout, so the console is made but not kept as the log's sink.
  console_ = std::make_unique<Dbg_Console>(nullptr, nullptr, "bndrun", 16384, 0, 0);
  random_ = std::make_unique<RandomSeeder>(1);
  server_ = std::make_unique<ZDServer>(nullptr, console_.get(), &databases, &program, random_.get(), &shell, &gui, 0);
  SetLogSink(nullptr);
  server_->SetNetManager(&net);
  server_->SetGameDatabase(db);
  RegisterRaceWorld(*server_);
  natives_ = std::make_unique<ZDServerNatives>(&program, server_.get());
  RegisterManagementNatives(&program, server_.get());
  return true;
}
