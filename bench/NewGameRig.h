#pragma once
// What the game benchmarks share: an application's objects with the sample
// new-game database loaded and bound, the generator seeded. Run from the
// source folder, or with ZD_SOURCE_DIR set to it.
#include <cstdlib>
#include <memory>
#include <string>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/ZDServer.h"
#include "net/NetManager.h"
#include "platform/CrtRandom.h"
#include "script/RandomSeeder.h"

struct NewGameRig {
  Dbg_Console console{nullptr, nullptr, "bench_game", 16384, 0, 0};
  NetManager net;
  DatabaseManager databases{&net};
  RandomSeeder random{7};
  Schell shell{128};
  std::unique_ptr<ZDServer> server;
  bool ok = false;

  NewGameRig() {
    const char* root = std::getenv("ZD_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/data/game/NewGame.bdb";
    databases.SetNumQuery(40);
    server = std::make_unique<ZDServer>(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
    const int32_t handle = databases.CreateDatabase("Game DB");
    ok = databases.AsDatabase(handle)->Load(path.c_str());
    server->SetGameDatabase(handle);
    server->Create_C_Joins(handle);
    platform::CrtSrand(2003);
  }
  ~NewGameRig() {
    server.reset();
    if (GetLogSink() == &console) SetLogSink(nullptr);
  }
};
