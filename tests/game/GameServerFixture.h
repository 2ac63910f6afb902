#pragma once
// What the game server tests share: the value pool of every script test, the
// sample game database, a scratch folder that can be made the working folder
// (a stand-alone server compiles "ZDServer/ZDServer.bnd" and opens its log
// there), a "Note" native that records what script handlers were given, and
// a log capture that fails a test on a leak report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/RaceSimulation.h"
#include "game/ZDServer.h"
#include "net/NetManager.h"
#include "script/RandomSeeder.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptVMError.h"
#include "script/ScriptValue.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/script/TestValues.h"
#include "tests/script/ValuePoolFixture.h"

inline std::string SourceRoot() { return zdtest::SourceDir(); }

inline std::string SampleGameDatabase() { return SourceRoot() + "/data/game/Game.bdb"; }
inline std::string TestScript(const char* name) { return SourceRoot() + "/tests/game/scripts/" + name; }

// Makes a folder the working folder while it lives.
struct WorkingFolder {
  std::string saved;
  explicit WorkingFolder(const std::string& path) {
    saved = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
  }
  ~WorkingFolder() { std::filesystem::current_path(saved); }
};

// A race simulation that records what the server asks of it.
struct RecordingSimulation : RaceSimulation {
  std::vector<std::pair<float, int32_t>> steps;
  float scale = 1.0f;
  int32_t state = kBeforeStart;
  bool* deleted = nullptr;
  ~RecordingSimulation() override {
    if (deleted != nullptr) *deleted = true;
  }
  void Step(float seconds, int32_t ticks) override { steps.emplace_back(seconds, ticks); }
  int32_t GetRaceState() const override { return state; }
  void SetTimeScale(float s) override { scale = s; }
  float GetTimeScale() const override { return scale; }
};

// An application's console that stops being the log sink when it goes.
struct AppConsole : Dbg_Console {
  AppConsole() : Dbg_Console(nullptr, nullptr, "Game", 16384, 0, 0) {}
  ~AppConsole() override {
    if (GetLogSink() == this) SetLogSink(nullptr);
  }
};

// The objects an application hands the server, and a server built on them
// without a script program.
struct AppRig {
  AppConsole console;
  NetManager net;
  DatabaseManager databases{&net};
  RandomSeeder random{7};
  Schell shell{128};
  std::unique_ptr<ZDServer> server;
  AppRig() {
    databases.SetNumQuery(40);
    server = std::make_unique<ZDServer>(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
    server->SetNetManager(&net);
  }
  ~AppRig() { server.reset(); }
};

class GameServerFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    savedSink_ = GetLogSink();
    log_ = std::make_unique<LogCapture>();
    // A script error fails the test instead of ending the process.
    previousHook_ = SetScriptErrorHook(&CollectScriptError, &scriptErrors_, &previousContext_);
  }
  void TearDown() override {
    EXPECT_EQ(log_->text.find("forgot a free"), std::string::npos) << log_->text;
    SetScriptErrorHook(previousHook_, previousContext_);
    EXPECT_TRUE(scriptErrors_.empty()) << scriptErrors_.front();
    log_.reset();
    SetLogSink(savedSink_);
    ValuePoolFixture::TearDown();
  }

  // Loads the sample game database into manager as "Game DB"; its handle.
  static int32_t LoadSample(DatabaseManager& manager) {
    const int32_t handle = manager.CreateDatabase("Game DB");
    EXPECT_TRUE(manager.AsDatabase(handle)->Load(SampleGameDatabase().c_str())) << SampleGameDatabase();
    return handle;
  }

  // Copies the server script into folder/ZDServer/ZDServer.bnd.
  static void PlaceServerScript(const ScratchDir& folder, const char* name = "server.bnd") {
    std::filesystem::create_directories(folder / "ZDServer");
    std::filesystem::copy_file(TestScript(name), folder / "ZDServer/ZDServer.bnd",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Registers "Note" (tag, int) on the program: each call adds "tag:value".
  void RegisterNote(Parser& program) { program.RegisterNative(this, "Note", &NoteNative); }
  static int NoteNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
    auto* self = static_cast<GameServerFixture*>(holder);
    self->notes_.push_back(std::string(NativeText(vm, 0)) + ":" + std::to_string(NativeInt(vm, 1)));
    result->SetInt(0);
    return 0;
  }

  static ScriptValue Int(int32_t i) { return IntValue(i); }
  static ScriptValue Float(float f) { return FloatValue(f); }

  static void CollectScriptError(const char* message, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
  }

  std::unique_ptr<LogCapture> log_;
  std::vector<std::string> scriptErrors_;
  ScriptErrorHook previousHook_ = nullptr;
  void* previousContext_ = nullptr;
  std::vector<std::string> notes_;
  Dbg_Console* savedSink_ = nullptr;
};
