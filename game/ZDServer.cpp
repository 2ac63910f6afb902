/*
 * Builds the game server, taking the managers, console and script program it is given or making
 * its own in its one-megabyte memory block. Every object it makes there goes through NewInBlock
 * and, in the destructor, DeleteInBlock, in an order where holders end before what they refer to.
 * The per-frame Tick drives the stand-alone script timers and then the race, choosing the race
 * simulation on the race server and the race actor elsewhere. The remaining methods read the
 * current race from "GameInfo", give the prize share of a place, and pass notices to the scripts
 * through the GUI manager's root.
 */
#include "game/ZDServer.h"

#include <new>
#include <utility>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "game/RaceSimulation.h"
#include "game/ZDServerNatives.h"
#include "gui/GuiManager.h"
#include "net/ActorUdpBase.h"
#include "net/DatabaseSyncNatives.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "database/DatabaseNatives.h"
#include "script/Parser.h"
#include "script/ScriptArgList.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"

namespace {

// Objects of the server live in its memory block: built in place there and
// ended by their destructor before the storage goes back.
template <class T, class... Args>
T* NewInBlock(MemoryBlock& block, Args&&... args) {
  void* p = block.Alloc(sizeof(T));
  // A full block yields null after a log line; every caller checks the pointer before using the
  // object.
  if (p == nullptr) {
    Log("ZDServer: no memory for an object of %zu bytes\n", sizeof(T));
    return nullptr;
  }
  return new (p) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteInBlock(MemoryBlock& block, T*& object) {
  if (object == nullptr) return;
  // The destructor runs before the storage goes back to the block; the pointer is nulled, so a
  // second call does nothing.
  object->~T();
  block.Free(object);
  object = nullptr;
}

// The shares of places 0 to 5 sum to 1.0 (0.5 + 0.2 + 0.12 + 0.08 + 0.06 + 0.04).
constexpr float kPrizeShares[6] = {0.5f, 0.2f, 0.12f, 0.08f, 0.06f, 0.04f};

}  // namespace

ZDServer::ZDServer(void* instance, Dbg_Console* console, DatabaseManager* databases, Parser* parser,
                   RandomSeeder* random, Schell* shell, GuiManager* gui, int32_t ownScript)
    : block_(MEMBLOCK_MANAGED, static_cast<int32_t>(kBlockSize), "ZD serveur"), shell_(shell), random_(random) {
  noticeArguments_ = NewInBlock<ScriptArgList>(block_);
  for (int i = 0; i < 6; ++i) prizeShares_[i] = kPrizeShares[i];
  databases_ = databases;

  raceDescriptor_ = NewInBlock<RaceDescriptor>(block_);
  if (raceDescriptor_ != nullptr) raceDescriptor_->entryCount = 1;
  gameDatabase_ = 0;
  // Set to 1, so "GetChevalIndexFromPlayer" answers until a script turns it off.
  playerMapping_ = 1;

  if (console != nullptr) {
    console_ = console;
  } else {
    ownConsole_ = NewInBlock<Dbg_Console>(block_, nullptr, instance, "ZDServer", 0x4000, 1, 1);
    console_ = ownConsole_;
  }

  // A given GUI manager is used only together with a given database manager; a stand-alone server
  // makes its own and ignores gui.
  if (databases != nullptr) {
    gui_ = gui;
  } else {
    ownNetManager_ = NewInBlock<NetManager>(block_);
    ownDatabases_ = NewInBlock<DatabaseManager>(block_, ownNetManager_);
    ownGui_ = NewInBlock<GuiManager>(block_);
    databases_ = ownDatabases_;
    gui_ = ownGui_;
    // 128 slots leave room for the working subsets' fixed slots 24 to 32.
    if (databases_ != nullptr) databases_->SetNumQuery(kOwnQuerySlots);
  }
  // Only an own network manager is kept here; a given one is set later with SetNetManager, so the
  // own script's network natives get null in that case.
  netManager_ = ownNetManager_;
  if (console_ != nullptr) SetLogSink(console_);

  // The own script is compiled only when no program is given and ownScript is not 0; otherwise
  // parser_ may stay null.
  if (parser != nullptr || ownScript == 0)
    parser_ = parser;
  else
    CreateOwnScript();

  joinsBound_ = 0;
  flowRate_ = 0;
  // Each working subset record starts with no handle or view, and with its fixed query slot 24 +
  // i.
  for (int32_t i = 0; i < kWorkingSubsetCount; ++i) subsets_[i] = {0, kFirstQuerySlot + i, nullptr};
  worldOverride_[0] = '\0';
  splineOverride_[0] = '\0';
}

// The own script program, compiled at every start, with the libraries a
// server script uses.
void ZDServer::CreateOwnScript() {
  ownParser_ = NewInBlock<Parser>(block_, kOwnSource, kOwnCompiled, kOwnCodeCapacity, kOwnGlobals,
                                   kOwnStackSlots, nullptr, true);
  parser_ = ownParser_;
  if (ownParser_ == nullptr) return;
  // A failed compile is only logged: the libraries and native holders are still made, and those
  // needing the program skip their registration when it is null.
  if (!ownParser_->Ok())
    Log("ZDServer: the server script %s did not compile; the server runs without it\n", kOwnSource);
  ScriptVM* vm = ownParser_->Program();
  ownTimers_ = NewInBlock<TimerLib>(block_, kOwnTimerSlots);
  ownStandard_ = NewInBlock<ScriptStdLib>(block_, ownParser_);
  if (vm != nullptr) {
    if (ownTimers_ != nullptr) RegisterTimerNatives(*vm, *ownTimers_);
    if (ownStandard_ != nullptr) ownStandard_->Register(*vm);
  }
  ownNetNatives_ = NewInBlock<NetNatives>(block_, vm, netManager_);
  ownDatabaseNatives_ = NewInBlock<DatabaseNatives>(block_, vm, databases_);
  // The natives that send and synchronise databases over connections are a
  // holder of their own here.
  ownSyncNatives_ = NewInBlock<DatabaseSyncNatives>(block_, databases_);
  if (ownSyncNatives_ != nullptr && vm != nullptr) RegisterDatabaseSyncNatives(*vm, *ownSyncNatives_);
  ownServerNatives_ = NewInBlock<ZDServerNatives>(block_, ownParser_, this);
  if (gui_ != nullptr && vm != nullptr) gui_->Bind(vm);
}

// Ends what the server made in an order where nothing outlives what it
// points into: the race (before the descriptor it reads), the bindings, the GUI's components (whose data
// belong to the script program) before the program, the native holders
// before the managers they refer to, and the console last of the objects
// that may log.
ZDServer::~ZDServer() {
  DestroyRaceObjects();
  DeleteInBlock(block_, raceDescriptor_);
  DeleteInBlock(block_, noticeArguments_);
  ReleaseJoins();
  // gui_ is cleared before the own GUI manager ends, so nothing reaches it through gui_
  // afterwards.
  if (gui_ == ownGui_) gui_ = nullptr;
  DeleteInBlock(block_, ownGui_);
  DeleteInBlock(block_, ownServerNatives_);
  DeleteInBlock(block_, ownSyncNatives_);
  DeleteInBlock(block_, ownDatabaseNatives_);
  DeleteInBlock(block_, ownNetNatives_);
  DeleteInBlock(block_, ownStandard_);
  DeleteInBlock(block_, ownTimers_);
  DeleteInBlock(block_, ownParser_);
  DeleteInBlock(block_, ownDatabases_);
  DeleteInBlock(block_, ownNetManager_);
  if (ownConsole_ != nullptr) {
    // The log sink is cleared first, so a later log line cannot reach the deleted console.
    if (GetLogSink() == ownConsole_) SetLogSink(nullptr);
    DeleteInBlock(block_, ownConsole_);
  }
}

void ZDServer::DestroyRaceObjects() {
  // The runner order is dropped before the race objects go. These objects come from race control,
  // not from the block, so they end with delete.
  runnerOrder_.Drop();
  if (raceSimulation_ != nullptr) {
    delete raceSimulation_;
    raceSimulation_ = nullptr;
  }
  if (raceActor_ != nullptr) {
    delete raceActor_;
    raceActor_ = nullptr;
  }
}

void ZDServer::Tick(float seconds, int32_t ticks) {
  // A stand-alone server's own script timers run on the server's tick.
  if (ownTimers_ != nullptr) ownTimers_->Tick();
  StepRace(seconds, ticks);
}

void ZDServer::StepRace(float seconds, int32_t ticks) {
  // The race server flag chooses the object: the simulation steps with both values, while the
  // actor gets only the seconds.
  if (raceServer_ != 0) {
    if (raceSimulation_ != nullptr) raceSimulation_->Step(seconds, ticks);
  } else if (raceActor_ != nullptr) {
    raceActor_->Tick(seconds);
  }
}

void ZDServer::SetGameSpeed(float factor) {
  if (raceSimulation_ != nullptr) raceSimulation_->SetTimeScale(factor);
}

float ZDServer::GetGameSpeed() const {
  return raceSimulation_ != nullptr ? raceSimulation_->GetTimeScale() : 0.0f;
}

int32_t ZDServer::GetPlayerCount() { return Col(GameColumn::Joueurs_Login).GetNumRows(); }

int32_t ZDServer::CurrentRaceRow() { return Col(GameColumn::GameInfo_fkIDCurrentRace_Desc).GetInt(0, 0); }

void ZDServer::SetCurrentRaceRow(int32_t key) {
  Col(GameColumn::GameInfo_fkIDCurrentRace_Desc).SetInt(0, 0, key);
}

int32_t ZDServer::CurrentRaceId() {
  return Col(GameColumn::CurrentRace_Desc_fkIDCourse).GetInt(CurrentRaceRow(), 1);
}

float ZDServer::PrizeShare(int32_t place) const {
  // Places below 0 or from 6 on earn nothing.
  return (place >= 0 && place < 6) ? prizeShares_[place] : 0.0f;
}

int ZDServer::PostNotice(const ScriptArgList& message) {
  if (gui_ == nullptr) return 0;
  return gui_->SendToRoot(message);
}

int ZDServer::PostNotice(const char* name) {
  // The list holds only the name, as value 0, with a count of 1.
  ScriptArgList message;
  message.At(0)->SetString(name);
  message.SetCount(1);
  return PostNotice(message);
}
