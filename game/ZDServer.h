#pragma once
// The game server: the one object that holds the management game and the
// server side of a race. The application builds it during its start-up and
// hands it its console, database manager, script program, random generator,
// shell library and GUI manager; the scripts reach it through the server
// natives, and the race world reads the game database through its column
// accessors.
//
// It can also stand alone: without a database manager it makes its own
// network, database and GUI managers; without a script program (and with
// the own-script flag set) it compiles its own from "ZDServer/ZDServer.bnd"
// and binds the standard, timer, network, database (transfer and
// synchronisation included), GUI and server natives
// on it; without a console it opens its own, titled "ZDServer".
//
// The game database is read and written only through accessors (Join) bound
// once per game database by Create_C_Joins, some of them on nine working
// subsets whose filters choose the rows they see. Until the first binding,
// and for a column the game database lacks, an accessor reaches no cell:
// reads give 0, 0.0 or "" and writes change nothing.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "core/MemoryBlock.h"
#include "database/Join.h"
#include "game/AuctionState.h"
#include "game/GameColumns.h"
#include "game/HorseFilter.h"
#include "game/OddsDrift.h"
#include "game/RacePasses.h"
#include "game/RaceDescriptor.h"
#include "game/RaceWorldHooks.h"
#include "game/RunnerOrder.h"

class ActorUdpBase;
class DatabaseManager;
class DatabaseNatives;
class DatabaseObject;
class DatabaseSyncNatives;
class Dbg_Console;
class GuiManager;
class NetClient;
class NetManager;
class NetNatives;
class Parser;
class Query;
class RaceSimulation;
class RandomSeeder;
class Schell;
class ScriptArgList;
class ScriptStdLib;
class TableSubset;
class TimerLib;
class WorldClient;
class ZDServerNatives;

class ZDServer {
public:
  static constexpr uint32_t kBlockSize = 0x100000;
  // The value of a filter argument that adds no condition.
  static constexpr int32_t kNoCondition = 0x7FFFFFFE;
  // Query slot of the first working subset; the nine use 24 to 32.
  static constexpr int32_t kFirstQuerySlot = 24;
  // Query slots of the database manager a stand-alone server makes.
  static constexpr int32_t kOwnQuerySlots = 128;
  // Sizes of the language paths and of the world and spline overrides,
  // terminating zero included.
  static constexpr int32_t kLanguagePathSize = 64;
  static constexpr int32_t kOverrideNameSize = 32;
  // The own script program.
  static constexpr const char* kOwnSource = "ZDServer/ZDServer.bnd";
  static constexpr const char* kOwnCompiled = "ZandrelServer.bxe";
  static constexpr uint32_t kOwnCodeCapacity = 0x8000;
  static constexpr uint32_t kOwnGlobals = 4096;
  static constexpr uint32_t kOwnStackSlots = 4096;
  static constexpr int32_t kOwnTimerSlots = 4;

  // instance: the module instance (kept for the console). Every pointer but
  // random and shell may be null; see above for what the server then makes.
  ZDServer(void* instance, Dbg_Console* console, DatabaseManager* databases, Parser* parser,
           RandomSeeder* random, Schell* shell, GuiManager* gui, int32_t ownScript);
  ~ZDServer();
  ZDServer(const ZDServer&) = delete;
  ZDServer& operator=(const ZDServer&) = delete;

  // --- what the server uses ---
  void SetNetManager(NetManager* manager) { netManager_ = manager; }
  NetManager* GetNetManager() const { return netManager_; }
  DatabaseManager* GetDatabaseManager() const { return databases_; }
  GuiManager* GetGuiManager() const { return gui_; }
  Parser* GetScriptProgram() const { return parser_; }
  Dbg_Console* GetConsole() const { return console_; }
  RandomSeeder* GetRandom() const { return random_; }
  Schell* GetShell() const { return shell_; }
  MemoryBlock& Block() { return block_; }
  // The objects the server made itself (null when they were given).
  Dbg_Console* OwnConsole() const { return ownConsole_; }
  NetManager* OwnNetManager() const { return ownNetManager_; }
  DatabaseManager* OwnDatabaseManager() const { return ownDatabases_; }
  GuiManager* OwnGuiManager() const { return ownGui_; }
  Parser* OwnScriptProgram() const { return ownParser_; }
  TimerLib* OwnTimers() const { return ownTimers_; }

  // --- race ---
  void SetRaceView(WorldClient* view) { raceView_ = view; }
  void ClearRaceView() { raceView_ = nullptr; }
  WorldClient* GetRaceView() const { return raceView_; }
  // The race's simulation and actor as race control makes them; the server
  // owns what it is given and deletes it with DestroyRaceObjects or its own
  // destruction.
  void SetRaceSimulation(RaceSimulation* simulation) { raceSimulation_ = simulation; }
  RaceSimulation* GetRaceSimulation() const { return raceSimulation_; }
  void SetRaceActor(ActorUdpBase* actor) { raceActor_ = actor; }
  ActorUdpBase* GetRaceActor() const { return raceActor_; }
  void SetRaceServerFlag(int32_t on) { raceServer_ = on ? 1 : 0; }
  // Deletes the race simulation, then the race actor.
  void DestroyRaceObjects();
  RaceDescriptor& GetRaceDescriptor() { return *raceDescriptor_; }

  // On the race server, steps the race simulation; on a client, ticks the
  // race actor; nothing when the one needed is missing.
  // Also ticks the stand-alone server's own timer library.
  void Tick(float seconds, int32_t ticks);
  // The race part of Tick alone (the whole-race simulation steps with it).
  void StepRace(float seconds, int32_t ticks);
  void SetGameSpeed(float factor);
  // The race simulation's time scale; 0.0 without one.
  float GetGameSpeed() const;
  int32_t IsRaceServer() const { return raceServer_; }

  // --- race control (RaceControl.cpp) ---
  // What the race world provides: without its hooks no race simulation is
  // made and the race view receives no snapshots.
  void SetRaceWorldHooks(const RaceWorldHooks& hooks) { raceHooks_ = hooks; }
  const RaceWorldHooks& GetRaceWorldHooks() const { return raceHooks_; }
  // Ports of the race actors (defaults 3033 and 3034; 0 binds a free port).
  void SetActorPorts(uint16_t serverPort, uint16_t clientPort) {
    actorServerPort_ = serverPort;
    actorClientPort_ = clientPort;
  }
  uint16_t GetActorServerPort() const { return actorServerPort_; }
  // Whether this machine hosts riders of other machines (a hosted game):
  // only then does a race it runs listen on the race server port for their
  // race views. Off until the scripts host: a game that hosts nobody opens
  // no socket for its races.
  void SetHostsRiders(bool on) { hostsRiders_ = on; }
  // Sets up the current race: flag 1 on the race server (race simulation,
  // runners on the start, and the race server actor when it hosts riders),
  // 0 on a viewing machine (race client actor only). Nothing when a race
  // simulation exists with the actor it needs.
  void CreateRaceServer(int32_t flag);
  // Sets up the current race on this machine alone, to be played at once
  // (quick simulations, races nobody watches): never a race actor, whether
  // or not the game hosts riders.
  void CreateRaceHere();
  // Deletes the race simulation, then the race actor.
  void DestroyRace();
  // Connects the local player to the race: on the race server the race view
  // becomes the simulation's local client and the player takes control at
  // once; on a viewing machine the race actor sends pass, the race pass the
  // host gave this player for the race (RacePasses.h), to the peer of
  // client. A viewing machine without a pass does not connect.
  void ConnectWorldRace(int32_t player, NetClient* client, const char* pass = "");
  // Runs the race simulation to its finish (or 1200 s) in steps of step
  // seconds without clients; with finish not 0, then OnRaceFinished. 0
  // without a race simulation, else 1.
  int32_t SimulateGame(int32_t finish, float step, int32_t resultFlag);
  // Pays prizes and bets, tells the scripts "RaceFinished", destroys the race.
  void OnRaceFinished();
  // Plays the current race at once and marks it done.
  void PlayRace(int32_t finish);
  // Plays the meeting's races that nobody watches, from the current race row
  // (mode 3 all, mode 2 up to the first the player entered); a race that has
  // run is passed over.
  void PassRaces(int32_t mode);
  // Plays race row row of the meeting at once on its own field, pays its
  // prizes and settles the bets placed on it; false, with nothing run, when
  // no race simulation can be made.
  bool PlayMeetingRace(int32_t row);
  // True, with a log line naming who asked, when the current race row has
  // already been run ("CurrentRace_Desc.bDone"): a race runs once, so the
  // natives that start a race refuse it.
  bool RefuseRaceThatHasRun(const char* who);

  // Rows of "Joueurs".
  int32_t GetPlayerCount();
  // "GameInfo.fkIDCurrentRace_Desc" of row 0, and its writer.
  int32_t CurrentRaceRow();
  void SetCurrentRaceRow(int32_t key);
  // "CurrentRace_Desc.fkIDCourse" of the current race row.
  int32_t CurrentRaceId();
  // Share of the prize money for place 0 to 5; 0.0 from place 6 on (and
  // below 0).
  float PrizeShare(int32_t place) const;

  // The flag that lets "GetChevalIndexFromPlayer" answer.
  void SetPlayerMapping(int32_t on) { playerMapping_ = on; }
  int32_t GetPlayerMapping() const { return playerMapping_; }
  // The start-grid position (runner index) of the player's runner in the
  // current race, -1 when he has none or the flag above is off. While a
  // race runs its runner order is kept (RunnerOrder) and dropped at its end.
  int32_t RunnerOfPlayer(int32_t player);
  void SetNetConnectionBauds(int32_t rate) { flowRate_ = rate; }
  int32_t GetNetConnectionBauds() const { return flowRate_; }
  // How long a played race waits for the remote players to identify before
  // it starts without those still missing (their jockeys ride for them).
  static constexpr float kDefaultPlayerWaitSeconds = 30.0f;
  void SetPlayerWaitSeconds(float seconds) { playerWaitSeconds_ = seconds; }
  float GetPlayerWaitSeconds() const { return playerWaitSeconds_; }
  // Remote players for whom a race waited its whole wait in vain (connected,
  // but their race view never identified them): the next races do not wait
  // for them, their jockeys ride at once, until they identify in a race or
  // leave the game.
  void MarkAbsentViewer(int32_t player) {
    if (!IsAbsentViewer(player)) absentViewers_.push_back(player);
  }
  void ForgetAbsentViewer(int32_t player) {
    absentViewers_.erase(std::remove(absentViewers_.begin(), absentViewers_.end(), player), absentViewers_.end());
  }
  bool IsAbsentViewer(int32_t player) const {
    return std::find(absentViewers_.begin(), absentViewers_.end(), player) != absentViewers_.end();
  }
  // The host's own player in the race it serves (set by ConnectWorldRace);
  // 0 when none.
  int32_t GetLocalRacePlayer() const { return localRacePlayer_; }
  // The race passes the host gave its joiners; the race server's actor
  // identifies them by these alone.
  RacePasses& GetRacePasses() { return racePasses_; }

  // --- notices to the scripts ---
  // Delivers message to the root component of the GUI manager in use; 0
  // without a GUI manager or root.
  int PostNotice(const ScriptArgList& message);
  // Posts the one-value message whose value 0 is name.
  int PostNotice(const char* name);
  // The argument list of the "Loading" notices (the race world reads it).
  ScriptArgList* NoticeArguments() const { return noticeArguments_; }

  // --- game database binding ---
  // Releases the bindings, then binds everything for the database of that
  // handle: the working subsets with their default filters, the accessors
  // and, when a database named "Local DB" exists, the two language
  // accessors.
  void Create_C_Joins(int32_t gameDatabase);
  // Deletes the working subsets and every accessor.
  void ReleaseJoins();
  int32_t JoinsBound() const { return joinsBound_; }
  int32_t GetGameDatabase() const { return gameDatabase_; }
  void SetGameDatabase(int32_t handle) { gameDatabase_ = handle; }
  int32_t GetLocalDatabase() const { return localDatabase_; }
  // The accessor of a column. Never null: before the binding, when its
  // database or subset has been deleted since, or for a value outside the
  // list, it is an accessor that reaches no cell.
  Join& Col(GameColumn column);
  // "Pays.fkszVille_<i>", i from 1 to 20 (the same unbound accessor outside).
  Join& CityColumn(int32_t i);
  // The language accessors on "Local DB"; null when there was none at the
  // last binding.
  Join* FormattedStrings();
  Join* LocalStrings();
  // Sets the two language paths, "Formated_Strings." and "Local_Strings."
  // followed by language; the next Create_C_Joins binds them. A name too long
  // for the paths is refused with a log line (the paths stay as they were).
  bool SetLanguage(const char* language);
  const char* FormattedStringsPath() const { return formattedPath_; }
  const char* LocalStringsPath() const { return localPath_; }
  // Accessors of the last binding whose path names no cell of the game
  // database, and the filter columns it lacks (each also logged once at
  // binding).
  int32_t MissingColumnCount() const { return missingColumns_; }
  // The accessors bound (fixed, city and language ones) at the last binding.
  int32_t BoundAccessorCount() const;

  // World and spline names that replace the database's for the race world
  // (empty: none).
  const char* WorldOverride() const { return worldOverride_; }
  const char* SplineOverride() const { return splineOverride_; }

  // --- working subsets and filters ---
  int32_t WorkingSubsetHandle(WorkingSubset subset) const;
  int32_t WorkingSubsetQuerySlot(WorkingSubset subset) const;
  // The first table view of the subset (null before the binding).
  TableSubset* WorkingSubsetTable(WorkingSubset subset) const;
  // "Planning.fkIDCheval" equal, unless 0.
  void FilterPlanning(int32_t horseKey);
  // "Personnel_Int.fkIDJoueur" equal, unless 0.
  void FilterStaff(int32_t playerKey);
  // Sets the horse criteria to their reset values; runs no query.
  void ResetHorseFilter();
  // Selects the horses that meet the criteria.
  void FilterHorses();
  // "CurrentRace_Inscriptions.fkIDCourse" equal, unless 0.
  void FilterEntries(int32_t raceKey);
  // The race's entries in start-grid order ("ClassementGrille" ascending):
  // sorted index i is runner index i and start number i + 1. The race world,
  // the server natives, the bets and the race actor all map runners to
  // entries through this one order.
  void SortEntriesByGrid(int32_t raceKey);
  // Each argument adds its condition unless it is kNoCondition.
  void FilterCalendar(int32_t eventType, int32_t week, int32_t breed, int32_t group, int32_t meetingIndex);
  // Name parts not of the other sex, of the language (unless 2), of the
  // component.
  void FilterNameParts(int32_t sex, int32_t language, int32_t component);
  // Each place adds its condition unless it is 4; the result always does.
  void FilterJockeyComments(int32_t place1, int32_t place2, int32_t place3, int32_t result);
  // Free jockeys that are not stand-ins; the earlier selection is dropped
  // only when reset is not 0.
  void FilterFreeJockeys(int32_t reset);
  // Unused ready names of that age, breed and sex.
  void FilterFreeHorseNames(int32_t age, int32_t breed, int32_t sex);

  // The horse filter's criteria: set single ones between ResetHorseFilter
  // and FilterHorses.
  HorseFilter horseFilter;

  // The running horse sale, kept between the scripts' calls.
  AuctionState auction;

  // The odds drift before a race start, kept between the scripts' calls.
  OddsDrift oddsDrift;

private:
  struct WorkingSubsetRecord {
    int32_t handle;
    int32_t querySlot;
    TableSubset* table;
  };

  void CreateOwnScript();
  // Sets up the current race (CreateRaceServer); riders: the race server's
  // race listens on the race port for riders of other machines.
  void SetUpRace(int32_t flag, bool riders);
  // Working subsets: creation with the default queries and filters, and the
  // steps every filter shares.
  void CreateWorkingSubsets();
  Query* BeginFilter(WorkingSubset subset, bool reset);
  void EndFilter(Query* query);
  // Accessor binding.
  DatabaseObject* BindTargetObject(int32_t target) const;
  Join* NewJoin(DatabaseObject* object, const char* path);
  void FreeJoin(Join*& join);
  bool TargetAlive(int32_t target) const;
  void CheckSchema(DatabaseObject* game);

  MemoryBlock block_;
  float prizeShares_[6];
  Schell* shell_;
  RandomSeeder* random_;
  Dbg_Console* console_ = nullptr;
  Dbg_Console* ownConsole_ = nullptr;
  int32_t raceServer_ = 0;
  NetManager* netManager_ = nullptr;
  NetManager* ownNetManager_ = nullptr;
  GuiManager* gui_ = nullptr;
  GuiManager* ownGui_ = nullptr;
  ActorUdpBase* raceActor_ = nullptr;
  RaceDescriptor* raceDescriptor_ = nullptr;
  RaceSimulation* raceSimulation_ = nullptr;
  WorldClient* raceView_ = nullptr;
  RaceWorldHooks raceHooks_;
  uint16_t actorServerPort_ = 3033;
  uint16_t actorClientPort_ = 3034;
  bool hostsRiders_ = false;
  int32_t playerMapping_ = 1;
  RunnerOrder runnerOrder_;
  DatabaseManager* databases_ = nullptr;
  DatabaseManager* ownDatabases_ = nullptr;
  Parser* parser_ = nullptr;
  Parser* ownParser_ = nullptr;
  TimerLib* ownTimers_ = nullptr;
  ScriptStdLib* ownStandard_ = nullptr;
  NetNatives* ownNetNatives_ = nullptr;
  DatabaseNatives* ownDatabaseNatives_ = nullptr;
  DatabaseSyncNatives* ownSyncNatives_ = nullptr;
  ZDServerNatives* ownServerNatives_ = nullptr;
  int32_t gameDatabase_ = 0;
  int32_t localDatabase_ = 0;
  ScriptArgList* noticeArguments_ = nullptr;
  int32_t joinsBound_ = 0;
  int32_t flowRate_ = 0;
  float playerWaitSeconds_ = kDefaultPlayerWaitSeconds;
  std::vector<int32_t> absentViewers_;
  int32_t localRacePlayer_ = 0;
  // The races whose course could not be sampled, each told once in the log
  // however many times it is run (the odds' runs, the race watched).
  std::set<int32_t> quickResultRacesTold_;
  RacePasses racePasses_;
  WorkingSubsetRecord subsets_[kWorkingSubsetCount];
  // The objects the accessors were bound on (game database, then the nine
  // subsets), to tell when one has been deleted since.
  DatabaseObject* boundObjects_[1 + kWorkingSubsetCount] = {};
  int32_t boundHandles_[1 + kWorkingSubsetCount] = {};
  DatabaseObject* boundLocal_ = nullptr;
  Join* columns_[kGameColumnCount] = {};
  Join* cities_[kCityColumnCount] = {};
  Join* formattedStrings_ = nullptr;
  Join* localStrings_ = nullptr;
  // What Col answers for an accessor that is not bound.
  Join unbound_;
  int32_t missingColumns_ = 0;
  char formattedPath_[kLanguagePathSize] = {};
  char localPath_[kLanguagePathSize] = {};
  char worldOverride_[kOverrideNameSize] = {};
  char splineOverride_[kOverrideNameSize] = {};

public:
  // Bound by the bet settlement on first use; released with the bindings.
  Join* lateBookmaker4 = nullptr;
  Join* lateBookmaker5 = nullptr;
  Join* lateBookmaker6 = nullptr;
};
