/*
 * Builds the simulation of the server's current race: entries in grid order, a runner count capped
 * by the descriptor, the race and kMaxRunners, the race type's constants, the track and the
 * distance energy. It owns the track, the runners and the RaceManager and deletes them. SetupStart
 * lays out the grid, clears repeated controllers and seeds tactics before stepping; Step then
 * drives fixed updates through the start, running and finished states. While running, the
 * manager's field pass comes before the runners move, and its finished flag ends the running
 * state.
 */
#include "race/RaceWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "database/Join.h"
#include "game/RaceDescriptor.h"
#include "game/ZDServer.h"
#include "race/JockeyAI.h"
#include "race/RaceManager.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

RaceWorld::RaceWorld(RaceDescriptor* descriptor, int32_t extra, GuiManager* gui, ZDServer* server,
                     const char* poolName)
    : block_(MEMBLOCK_MANAGED, kBlockSize, poolName),
      databases_(descriptor->databases),
      gui_(gui),
      messageArguments_(server->NoticeArguments()),
      server_(server),
      descriptor_(descriptor),
      extra_(extra) {
  ZDServer& s = *server;
  raceId_ = s.CurrentRaceId();
  // The race's entries in grid order from the start: runner i is the entry
  // of start number i + 1 in every world, the host's simulation and each
  // machine's view alike, so that the runners a view receives wear their
  // own horses' coats and their own stables' silks.
  s.SortEntriesByGrid(raceId_);
  // Group 1 gives 1.0, group 4 gives 0.25.
  classFactor_ = static_cast<float>(5 - s.Col(GameColumn::Planning_Annee_eGroupe).GetInt(raceId_, ROW_KEY)) * 0.25f;
  s.ResetHorseFilter();
  s.FilterHorses();

  // The race holds the descriptor's entries, as many as the race has and
  // the replicated flow can carry.
  const int32_t entries = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID).GetNumRows();
  // The smallest of the three counts, with a log when it differs from the descriptor's.
  runnerCount_ = std::min<int32_t>({descriptor->entryCount, entries, kMaxRunners});
  if (runnerCount_ != descriptor->entryCount)
    Log("[WorldServer] race %d: %d runners for %d entries announced (%d in the race, at most %d)\n", raceId_,
        runnerCount_, descriptor->entryCount, entries, kMaxRunners);
  raceType_ = s.Col(GameColumn::Planning_Annee_eTypeCrs).GetInt(raceId_, ROW_KEY);
  descriptor->sulky = raceType_ == kRaceTrotHarness ? 1 : 0;
  descriptor->raceType = raceType_;

  track_ = new TrackSpline(&block_, server, raceId_);

  const RaceTypeConstants& k = GetRaceTypeConstants(raceType_);
  runnerLength_ = k.runnerLength;
  halfWidth_ = k.halfWidth;
  baseEnergy_ = k.baseEnergy;
  // Length 2000 at factor 173.07692 gives 346155 after truncation.
  const float energy = track_->GetRaceLength() * k.distanceEnergyFactor + 1.0f;
  // A course without length (or a length no int holds) gives no distance
  // energy.
  distanceEnergy_ = energy > 0.0f && energy < 2.0e9f ? static_cast<int32_t>(energy) : 0;
  // Integer arithmetic: 346155 becomes 301154.
  if (raceType_ == kRaceGallop && track_->GetDistanceCategory() == 1) distanceEnergy_ = distanceEnergy_ * 87 / 100;

  runners_.assign(runnerCount_, nullptr);
  for (int32_t i = 0; i < runnerCount_; ++i) runners_[i] = new Runner(this);
  // The manager reads runnerCount_ in its constructor, so it is built after the count and the
  // runners.
  manager_ = new RaceManager(this);
  manager_->SetRunners(runners_.data(), runnerCount_);
}

RaceWorld::~RaceWorld() {
  delete track_;
  delete manager_;
  for (Runner* r : runners_) delete r;
}

void RaceWorld::PlaceRunner(int32_t index, float distance, float lateral, float forwardSpeed, float lateralSpeed) {
  // An index outside the field is ignored.
  if (Runner* r = RunnerAt(index)) r->Place(distance, lateral, forwardSpeed, lateralSpeed);
}

void RaceWorld::Step(float dt, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Update(dt);
}

void RaceWorld::Update(float dt) {
  switch (state_) {
    case kStateStart: UpdateStart(dt); break;
    case kStateRunning: UpdateRunning(dt); break;
    case kStateFinished: UpdateFinished(dt); break;
    default: break;
  }
}

void RaceWorld::UpdateStart(float dt) {
  raceTime_ += dt;
  stateTime_ += dt;
  for (Runner* r : runners_) r->Step(dt);
  // The standing start waits kStandingStart seconds; the trot start waits for runner 0 at the
  // start mark, and an empty field goes at once.
  if (IsTrot()) {
    // The car leaves the trotters when the first of the list reaches the
    // start mark.
    if (runners_.empty() || track_->GetStartMark() <= runners_[0]->distance) {
      stateTime_ = 0.0f;
      state_ = kStateRunning;
      for (Runner* r : runners_) r->ReleaseFromCar();
    }
  } else if (stateTime_ > kStandingStart) {
    state_ = kStateRunning;
    stateTime_ = 0.0f;
  }
}

void RaceWorld::UpdateRunning(float dt) {
  raceTime_ += dt;
  stateTime_ += dt;
  // Contacts, finishes and ranks are settled before the runners move in this step.
  manager_->Update(dt);
  const Runner* leader = manager_->GetLeader();
  const RaceTypeConstants& k = GetRaceTypeConstants(raceType_);
  const float minPace = IsTrot() ? 8.0f : k.minPace;
  // 0.85 x the leader's speed, clamped: a leader at 16 gives 13.6; no leader gives the lower
  // limit.
  pace_ = std::clamp(0.85f * (leader != nullptr ? leader->effectiveSpeed : 0.0f), minPace, k.maxPace);
  for (Runner* r : runners_) r->Step(dt);
  if (finishedFlag_) {
    // Finishing hands the player mapping 1 before the state changes.
    if (server_ != nullptr) server_->SetPlayerMapping(1);
    state_ = kStateFinished;
    stateTime_ = 0.0f;
  }
}

void RaceWorld::UpdateFinished(float dt) {
  raceTime_ += dt;
  stateTime_ += dt;
  for (Runner* r : runners_) r->Step(dt);
}

void RaceWorld::SetupStart() {
  openingDistance_ = raceType_ == kRaceTrotHarness ? 70.0f : 35.0f;
  // Sorted again here, since LayOutGrid reads the entries in sorted order.
  server_->SortEntriesByGrid(server_->CurrentRaceId());
  LayOutGrid();
  for (Runner* r : runners_) r->jockey->SetBaseEffort();

  // A player controls one runner at most.
  int32_t last = 0;
  for (Runner* r : runners_) {
    if (r->controller == 0) continue;
    // A controller equal to the last nonzero one seen is cleared: 3, 3, 0, 3 becomes 3, 0, 0, 0.
    if (r->controller == last)
      r->controller = 0;
    else
      last = r->controller;
  }

  SeedTactics();
  finishedFlag_ = 0;
}

void RaceWorld::LayOutGrid() {
  ZDServer& s = *server_;
  Join& ids = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  Join& grid = s.Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille);
  Join& handicaps = s.Col(GameColumn::CurrentRace_Inscriptions_Handicap);
  const float start = track_->GetStartMark();
  const float width = track_->GetTrackWidth();
  const bool renumber = raceType_ == kRaceTrotHarness;
  bool seenHandicap = false;
  int32_t base = 0;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    Runner& r = *runners_[i];
    const int32_t entry = ids.GetInt(i, ROW_SORTED);
    r.InitFromEntry(entry, i);
    int32_t u = grid.GetInt(entry, ROW_KEY);
    float distance;
    float lateral;
    float speed = 0.0f;
    // Gallop: one lane per grid place inward from the rail: grid 1 at -(railClearance + 0.5), grid
    // 3 at -(railClearance + 2.5).
    if (!IsTrot()) {
      distance = start;
      lateral = static_cast<float>(1 - u) - railClearance_ - 0.5f;
    } else {
      const int32_t h = handicaps.GetInt(entry, ROW_KEY);
      float back = 0.0f;
      if (renumber && h != 0) {
        // Handicapped trotters line up behind, numbered again from 1.
        if (!seenHandicap) {
          seenHandicap = true;
          base = u - 1;
          u = 1;
        } else {
          u -= base;
        }
        back = static_cast<float>(h);
      }
      // Grid 1 to 10 make row 0 in lanes 0 to 9, grid 11 starts row 1 in lane 0; each row stands 2
      // lengths plus 1 further back, behind the car gap and any handicap.
      const int32_t row = u / 11;
      const int32_t lane = (u - 1) % 10;
      distance = start - kCarGap - (2.0f * runnerLength_ + 1.0f) * static_cast<float>(row) - back;
      lateral = -(static_cast<float>(lane) * (2.0f * halfWidth_ + 0.2f)) - railClearance_ - halfWidth_;
      speed = kCarSpeed;
      r.held = 1;
    }
    // Mirrored across the track width for direction -1.
    if (track_->GetDirection() == -1) lateral = -lateral - width;
    // A grid place outside 1 to 20 would stand off the track.
    lateral = std::max(halfWidth_ - width, std::min(lateral, -halfWidth_));
    if (distance < 1.0f) distance = 1.0f;
    PlaceRunner(i, distance, lateral, speed, 0.0f);
  }
}

int32_t RaceWorld::FindRunnerByPlayer(int32_t player) const {
  for (int32_t i = 0; i < runnerCount_; ++i)
    if (runners_[i]->controller == player) return i;
  return -1;
}

void RaceWorld::RankByEnergy() {
  std::vector<Runner*> order(runners_);
  // Ties keep the list order; places start at 0.
  std::stable_sort(order.begin(), order.end(),
                   [](const Runner* a, const Runner* b) { return a->stats.energy > b->stats.energy; });
  for (size_t i = 0; i < order.size(); ++i) order[i]->stats.energyPlace = static_cast<uint8_t>(i);
}

bool RaceWorld::GetWorldFolder(char* out, size_t size, int32_t worldDetail) const {
  if (out == nullptr || size == 0) return false;
  const char* name = server_->WorldOverride();
  if (name == nullptr || name[0] == '\0')
    name = server_->Col(GameColumn::Hippodromes_MshName).GetString(track_->GetRacecourseId(), ROW_KEY);
  const int n = std::snprintf(out, size, "%s%s", worldDetail == 1 ? "msh/hippo/worlds/lod_bas/" : "msh/hippo/worlds/",
                              name != nullptr ? name : "");
  // False when snprintf fails or the path would be cut short.
  return n >= 0 && static_cast<size_t>(n) < size;
}

RaceRunner* RaceWorld::GetRunner(int32_t index) { return RunnerAt(index); }

Runner* RaceWorld::RunnerAt(int32_t index) const {
  return index >= 0 && index < runnerCount_ ? runners_[index] : nullptr;
}

int32_t RaceWorld::GetTrackDirection() const { return track_->GetDirection(); }

bool RaceWorld::CanBeRun() const { return track_->IsUsable(); }

// Without a server the flag reads 1.
int32_t RaceWorld::PlayerControlFlag() const { return server_ != nullptr ? server_->GetPlayerMapping() : 1; }
