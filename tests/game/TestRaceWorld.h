#pragma once
// A small race world for the race control tests, made through the server's
// race world hooks as the real one is: one runner per entry of the current
// race in start-grid order, runner i moving at 10 + i units a second, so the last runner wins;
// the race starts running at the first step and finishes after a set number
// of steps, writing each entry's place. Like the real server world it waits
// for every remote player before it steps (outside simulation mode) and
// replicates each runner's distance and controller to the race actor's
// players and to the host's own view.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "database/Join.h"
#include "game/RaceDescriptor.h"
#include "game/RaceRunner.h"
#include "game/RaceSimulation.h"
#include "game/RaceWorldHooks.h"
#include "game/ZDServer.h"
#include "net/ActorServer.h"
#include "net/ReplicatedActor.h"

struct TestRunner : RaceRunner {
  int32_t controller = 0;
  int32_t entry = 0;
  float target = 0.0f;
  float correction = 7.0f;
  int32_t lateral = 0;
  float startOrder = 0.0f;
  int32_t whips = 0;
  float jump = 0.0f;
  float influenceX = 0.0f;
  float influenceY = 0.0f;
  float speed = 0.0f;
  float distance = 0.0f;

  void SetController(int32_t player) override { controller = player; }
  int32_t GetController() const override { return controller; }
  int32_t GetEntryKey() const override { return entry; }
  void Whip() override { ++whips; }
  void JumpOrder(float strength) override { jump = std::clamp(strength, 0.6f, 1.0f); }
  void SetInfluence(float x, float y) override {
    influenceX = x;
    influenceY = y;
  }
  float GetTargetSpeed() const override { return target; }
  void SetTargetSpeed(float s) override { target = s; }
  void SetSpeedCorrection(float c) override { correction = c; }
  void SetLateralInput(int32_t input) override { lateral = input; }
  void SetStartOrder(float order) override { startOrder = order; }
};

// The replicated state: each runner's distance (sign, 12 integer and 4
// fraction bits) and controlling player (8 bits).
class TestRunnerFlow : public ReplicatedActor {
public:
  static constexpr int kMaxRunners = 20;
  // A server flow owns a bit buffer; a view's reads the received bytes.
  TestRunnerFlow(int runners, bool server)
      : ReplicatedActor(nullptr, 2, server ? kMaxRunners : 0), distance(runners), controller(runners) {
    DefineLayout();
  }
  void DefineLayout() override {
    GetDescriptor()->SetFieldLayout(0, 1, 12, 4, 0);
    GetDescriptor()->SetFieldLayout(1, 0, 8, 0, 0);
    GetDescriptor()->SetDirty(0, true);
    GetDescriptor()->SetDirty(1, true);
  }
  void Pack() override {
    for (float d : distance) GetDescriptor()->PackFloat(d, 0);
    for (int32_t c : controller) GetDescriptor()->PackInt(c, 1);
  }
  void Unpack() override {
    for (float& d : distance) d = GetDescriptor()->UnpackFloat(0);
    for (int32_t& c : controller) c = GetDescriptor()->UnpackInt(1);
    ++unpacks;
  }
  uint32_t GetSnapshotBitCount() const override {
    return static_cast<uint32_t>(GetDescriptor()->GetDirtyBitCount() * static_cast<int>(distance.size()));
  }
  std::vector<float> distance;
  std::vector<int32_t> controller;
  int unpacks = 0;
};

// The application's race view: here only its received runner state.
class WorldClient {
public:
  explicit WorldClient(int runners) : flow(runners, false) {}
  TestRunnerFlow flow;
};

class TestRaceWorld : public RaceSimulation {
public:
  // What the tests set before a race is made, and what they read after.
  struct Settings {
    int32_t finishSteps = 50;
    int32_t trackDirection = 1;
    // false: a race whose course cannot be sampled.
    bool runnable = true;
    int32_t created = 0;
    int32_t deleted = 0;
    TestRaceWorld* last = nullptr;
  };
  static Settings& Config() {
    static Settings settings;
    return settings;
  }
  static void Reset() { Config() = Settings(); }

  static RaceSimulation* Create(RaceDescriptor& descriptor, RandomSeeder* random, GuiManager* gui, ZDServer& server) {
    auto* world = new TestRaceWorld(descriptor, server);
    world->random = random;
    world->gui = gui;
    ++Config().created;
    Config().last = world;
    return world;
  }
  static ReplicatedActor* ViewFlow(WorldClient* view) { return &view->flow; }
  static RaceWorldHooks Hooks() {
    RaceWorldHooks hooks;
    hooks.createServerWorld = &Create;
    hooks.viewFlow = &ViewFlow;
    return hooks;
  }

  TestRaceWorld(RaceDescriptor& d, ZDServer& s) : server(s), descriptor(d), flow(0, true) {
    databases = d.databases;
    entryCount = d.entryCount;
    finishSteps = Config().finishSteps;
    direction = Config().trackDirection;
    s.SortEntriesByGrid(s.CurrentRaceId());
    Join& player = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
    Join& ids = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
    const int32_t n = std::min<int32_t>({entryCount, player.GetNumRows(), TestRunnerFlow::kMaxRunners});
    runners.resize(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
      runners[i].entry = ids.GetInt(i, ROW_SORTED);
      runners[i].controller = s.GetPlayerMapping() != 0 ? player.GetInt(runners[i].entry, ROW_KEY) : 0;
      runners[i].speed = 10.0f + static_cast<float>(i);
    }
    flow.distance.resize(runners.size());
    flow.controller.resize(runners.size());
  }
  ~TestRaceWorld() override {
    ++Config().deleted;
    if (Config().last == this) Config().last = nullptr;
  }

  void Step(float seconds, int32_t ticks) override {
    ++stepCalls;
    if (simulationMode == 0 && actor != nullptr) {
      const int32_t players = server.GetPlayerCount() - (localView != nullptr ? 1 : 0);
      if (actor->GetIdentifiedCount() < players) {
        ++waits;
        return;
      }
    }
    const int32_t updates = ticks * static_cast<int32_t>(scale);
    for (int32_t u = 0; u < updates; ++u) Update(seconds);
    if (simulationMode != 0) return;
    for (size_t i = 0; i < runners.size(); ++i) {
      flow.distance[i] = runners[i].distance;
      flow.controller[i] = runners[i].controller;
    }
    flow.Serialize(raceTime);
    if (localView != nullptr) localView->flow.ApplyLocalSnapshotFrom(flow);
    if (actor != nullptr) actor->SendSnapshotToNextClient(flow, raceTime);
  }
  int32_t GetRaceState() const override { return state; }
  void SetTimeScale(float s) override { scale = s; }
  float GetTimeScale() const override { return scale; }
  void SetFlowRate(int32_t rate, int32_t clients) override {
    flowRate = rate;
    flowClients = clients;
  }
  void SetActorServer(ActorServer* a) override { actor = a; }
  void SetLocalClient(WorldClient* view) override { localView = view; }
  void SetSimulationMode(int32_t on) override {
    simulationMode = on;
    modes.push_back(on);
    for (TestRunner& r : runners) r.controller = 0;
  }
  void SetResultFlag(int32_t on) override { resultFlag = on; }
  float GetRaceTime() const override { return raceTime; }
  void SetupStart() override { ++setupCalls; }
  int32_t FindRunnerByPlayer(int32_t player) const override {
    for (size_t i = 0; i < runners.size(); ++i)
      if (runners[i].controller == player) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t GetRunnerCount() const override { return static_cast<int32_t>(runners.size()); }
  RaceRunner* GetRunner(int32_t i) override {
    return (i >= 0 && i < GetRunnerCount()) ? &runners[static_cast<size_t>(i)] : nullptr;
  }
  int32_t GetTrackDirection() const override { return direction; }
  bool CanBeRun() const override { return Config().runnable; }

  ZDServer& server;
  RaceDescriptor& descriptor;
  DatabaseManager* databases = nullptr;
  int32_t entryCount = 0;
  RandomSeeder* random = nullptr;
  GuiManager* gui = nullptr;
  std::vector<TestRunner> runners;
  TestRunnerFlow flow;
  ActorServer* actor = nullptr;
  WorldClient* localView = nullptr;
  int32_t state = kBeforeStart;
  float raceTime = 0.0f;
  float scale = 1.0f;
  int32_t updates = 0;
  int32_t finishSteps = 50;
  int32_t direction = 1;
  int32_t simulationMode = 0;
  std::vector<int32_t> modes;
  int32_t resultFlag = 1;
  int32_t flowRate = -1;
  int32_t flowClients = -1;
  int32_t setupCalls = 0;
  int32_t stepCalls = 0;
  int32_t waits = 0;

private:
  // One simulation step: the runners advance; at the last step the race
  // finishes and each entry gets its place, the farthest first.
  void Update(float dt) {
    raceTime += dt;
    if (state == kFinished) return;
    state = kRunning;
    ++updates;
    for (TestRunner& r : runners) r.distance += r.speed * dt;
    if (updates < finishSteps) return;
    state = kFinished;
    std::vector<size_t> order(runners.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return runners[a].distance > runners[b].distance; });
    Join& place = server.Col(GameColumn::CurrentRace_Inscriptions_Classement);
    for (size_t p = 0; p < order.size(); ++p)
      place.SetInt(runners[order[p]].entry, ROW_KEY, static_cast<int32_t>(p) + 1);
  }
};
