/*
 * Runs the field-wide part of each running step over a list of the race world's runners. Update
 * sorts the list by rank for contacts along the course, by lane for contacts across it, then by
 * rank again before it sets ranks, groups, finishes, checkpoints, shelter, exposure and jockey
 * power factors. The list order is shared state: FindNeighbour and GetSideClearance read list
 * positions, so their answers follow the last rank sort. Finish and WriteLastRace write results
 * into the game database through the world's server.
 */
#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>

#include "database/Join.h"
#include "game/GameMessages.h"
#include "game/QuickRace.h"
#include "game/SimRandom.h"
#include "game/ZDServer.h"
#include "race/JockeyAI.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

namespace {

// Runners closer than this many lengths shelter one another.
constexpr float kShelterLengths = 3.5f;
// The notice a player gets about a horse's race.
constexpr int32_t kRaceNoticeKind = 2;
constexpr int32_t kRaceNoticeText = 323;
// "CurrentRace_Inscriptions.Temps" is in milliseconds.
constexpr float kMilliseconds = 1000.0f;

// std::round rounds halves away from zero: 2.5 gives 3.
int32_t Round(float v) { return static_cast<int32_t>(std::round(v)); }

}  // namespace

RaceManager::RaceManager(RaceWorld* world) : world_(world) {
  const int32_t count = world->GetRunnerCount();
  // Null entries until SetRunners fills the list.
  list_.assign(count, nullptr);
  // third_ is count/3 rounded and twoThirds_ twice that: 10 runners give 3 and 6, 8 runners 3 and
  // 6, 2 runners 1 and 2.
  third_ = static_cast<uint8_t>(Round(static_cast<float>(count) / 3.0f));
  twoThirds_ = static_cast<uint8_t>(2 * third_);
}

void RaceManager::SetRunners(Runner* const* runners, int32_t count) {
  list_.assign(runners, runners + count);
}

void RaceManager::SortByRank() {
  auto key = [](const Runner* r) {
    // A finished runner adds (30 - place) x 1000 to its distance, so place 1 adds 29000 and place
    // 2 28000.
    return r->finished ? r->distance + static_cast<float>(30 - r->place) * 1000.0f : r->distance;
  };
  // Equal keys keep their previous order, so every run sorts alike.
  std::stable_sort(list_.begin(), list_.end(), [&](const Runner* a, const Runner* b) { return key(a) > key(b); });
}

void RaceManager::SortByLane() {
  // Direction -1 puts the smallest lateral first, any other direction the largest.
  if (world_->Track().GetDirection() == -1)
    std::stable_sort(list_.begin(), list_.end(), [](const Runner* a, const Runner* b) { return a->lateral < b->lateral; });
  else
    std::stable_sort(list_.begin(), list_.end(), [](const Runner* a, const Runner* b) { return a->lateral > b->lateral; });
}

void RaceManager::SetRanks() {
  // Ranks here start at 1, while Update and Finish store the 0-based list position.
  for (size_t i = 0; i < list_.size(); ++i) list_[i]->rank = static_cast<int32_t>(i) + 1;
}

int32_t RaceManager::PositionOf(const Runner* runner) const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i] == runner) return static_cast<int32_t>(i);
  return -1;
}

void RaceManager::Update(float dt) {
  // The first rank sort lets the contact pass go front to back; the lane sort serves the lateral
  // pass's early break; the last rank sort makes list positions the ranks used below.
  SortByRank();
  LongitudinalContacts();
  SortByLane();
  LateralContacts();
  SortByRank();
  world_->RankByEnergy();

  int32_t live = 0;
  for (const Runner* r : list_) live += r->stats.disqualified ? 0 : 1;
  // A field with no runner left in the race ends at once.
  if (live == 0) world_->SetFinishedFlag();

  const float finishLine = world_->Track().GetFinishPost() - world_->GetRunnerLength();
  const float L = world_->GetRunnerLength();
  const float W = world_->GetHalfWidth();
  const float count = static_cast<float>(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    Runner& r = *list_[i];
    const int32_t position = static_cast<int32_t>(i);
    if (r.distance >= finishLine && !r.finished && !r.stats.disqualified) {
      // Finish uses the list position after the final sort as the rank.
      Finish(r, position, live);
    } else if (r.distance < finishLine && !r.finished) {
      // A finished runner keeps the rank Finish gave it; a disqualified one past the line keeps
      // its previous rank.
      r.rank = position;
      Checkpoints(r);
    }

    // With 10 runners (third_ 3, twoThirds_ 6): rank 0 leads, 1 to 2 head, 3 to 5 main, 6 to 9
    // rear.
    if (r.rank == 0)
      r.group = kGroupLeader;
    else if (r.rank < third_)
      r.group = kGroupHead;
    else if (r.rank < twoThirds_)
      r.group = kGroupMain;
    else
      r.group = kGroupRear;

    Shelter(r);

    Runner* ahead = nullptr;
    const float n = FindNeighbour(1.0f, &r, 0.0f, &ahead);
    r.exposure = 1.0f;
    if (ahead != nullptr)
      r.exposure = std::min(1.0f, std::min(std::fabs(ahead->lateral - r.lateral), 2.0f * W) / (6.0f * W) + 0.5f * n / L);

    const float e = r.stats.energyPlace;
    const float p = r.stats.powerPlace;
    const float q = r.stats.sumPlace;
    // Places are 0-based, so a runner placed 0 in every ranking gets 1.1 and 0.98; in a field of
    // 10, places of 9 everywhere give 1.01 and 0.998.
    r.jockey->upperPowerFactor = 1.0f + 0.1f * (1.0f - (2.0f * e + q + p) / count * 0.25f);
    r.jockey->lowerPowerFactor = 1.0f - 0.02f * (1.0f - (p + 2.0f * q + e) / count * 0.25f);
  }

  // The race is over once every runner still in it has finished, whatever
  // brought the count there: the last one crossing the line, or the last
  // runner still racing being disqualified after the others finished.
  if (finishedCount_ >= live) world_->SetFinishedFlag();

  const size_t size = list_.size();
  leader_ = size > 0 ? list_[0] : nullptr;
  // With one runner third_ is 0; with two, twoThirds_ is 2 and the reference stays null.
  headReference_ = third_ < size ? list_[third_] : nullptr;
  mainGroupReference_ = twoThirds_ < size ? list_[twoThirds_] : nullptr;

  // UpdateRunning leaves the running state in the same step the flag is set, so this write happens
  // on that step only.
  if (resultRecording_ && world_->GetFinishedFlag()) WriteLastRace();
}

void RaceManager::LongitudinalContacts() {
  const float L = world_->GetRunnerLength();
  const float W = world_->GetHalfWidth();
  for (size_t i = 0; i < list_.size(); ++i) {
    Runner& a = *list_[i];
    for (size_t j = i + 1; j < list_.size(); ++j) {
      Runner& b = *list_[j];
      const float aRear = a.distance - L;
      const float bFront = b.distance + L;
      // The list runs from the largest distance down, so once b's front no longer reaches a's
      // rear, no later runner does.
      if (!(bFront > aRear)) break;
      const float aLow = a.lateral - W;
      const float aHigh = a.lateral + W;
      const float bLow = b.lateral - W;
      const float bHigh = b.lateral + W;
      // Side by side means an edge of a's lateral span lies inside b's.
      const bool side = (bLow <= aLow && aLow <= bHigh) || (bLow <= aHigh && aHigh <= bHigh);
      // Runners already overlapping in the last step are left as they are.
      if (!side || (a.previousDistance - L) - (b.previousDistance + L) < -0.02f) continue;
      // b slows to just under the slower of the two, never below 0: 15 and 16 give 14.999.
      const float speed = std::max(0.0f, std::min(a.effectiveSpeed, b.effectiveSpeed) - 0.001f);
      b.effectiveSpeed = speed;
      // speed is stored without the boost, since effectiveSpeed is speed x (1 + boost).
      b.speed = speed / (1.0f + b.boost);
      // B's front ends just behind A's rear.
      const float shift = (aRear - bFront) - 0.001f;
      b.distance += shift;
      // Moving the previous distance too keeps the distance travelled in this step unchanged.
      b.previousDistance += shift;
      b.acceleration = a.acceleration;
      // The effort is matched to the power the new speed needs, with no acceleration.
      b.SetEffortForPower(b.TotalPower(b.effectiveSpeed, 0.0f));
      if (b.stats.targetSpeed != 0.0f) b.stats.speedAdjustment = b.effectiveSpeed - b.stats.targetSpeed;
    }
  }
}

void RaceManager::LateralContacts() {
  const float L = world_->GetRunnerLength();
  const float W = world_->GetHalfWidth();
  const int32_t d = world_->Track().GetDirection();
  // 2W plus a small margin, pointing away from the rail: -(2W + 0.001) for direction 1, +(2W +
  // 0.001) for -1.
  const float apart = (W + 0.0005f) * static_cast<float>(d) * -2.0f;
  for (size_t i = 0; i < list_.size(); ++i) {
    Runner& a = *list_[i];
    for (size_t j = i + 1; j < list_.size(); ++j) {
      Runner& b = *list_[j];
      // In lane order, once b's span lies wholly on the far side of a's, no later runner touches
      // a.
      if (d == 1 && b.lateral + W <= a.lateral - W) break;
      if (d == -1 && a.lateral + W <= b.lateral - W) break;
      const float low = a.distance - L;
      const float high = a.distance + L;
      const float bRear = b.distance - L;
      const float bFront = b.distance + L;
      // Contact along the course needs b's rear or front strictly inside a's span of ±L.
      if (!((low < bRear && bRear < high) || (low < bFront && bFront < high))) continue;
      // A runner moving against the direction is put beside b; otherwise b is pushed off a.
      if (static_cast<float>(d) * a.lateralAcceleration < 0.0f)
        a.lateral = b.lateral - apart;
      else
        b.lateral = a.lateral + apart;
      // Both runners lose all lateral motion.
      a.lateralSpeed = 0.0f;
      b.lateralSpeed = 0.0f;
      a.lateralAcceleration = 0.0f;
      b.lateralAcceleration = 0.0f;
    }
  }
}

void RaceManager::Finish(Runner& r, int32_t position, int32_t liveCount) {
  ZDServer& s = *world_->Server();
  ++finishedCount_;
  r.finished = 1;
  // Places start at 1 in crossing order; runners crossing in the same step take them in list
  // order.
  r.place = finishedCount_;
  r.rank = position;
  r.finishTime = world_->GetStateTime();
  s.Col(GameColumn::CurrentRace_Inscriptions_Temps).SetFloat(r.entryRow, ROW_KEY, r.finishTime * kMilliseconds);
  s.Col(GameColumn::CurrentRace_Inscriptions_Classement).SetInt(r.entryRow, ROW_KEY, r.place);

  const TrackSpline& track = world_->Track();
  const float length = track.GetRaceLength();
  // Time over length x 1000000: 120 s over 2000 gives 60000; a zero length gives 0.
  const float k = length > 0.0f ? r.finishTime / length * 1000000.0f : 0.0f;
  const int32_t type = world_->GetRaceType();
  Join& record = s.Col(type == kRaceHurdles || type == kRaceTrotRidden ? GameColumn::Chevaux_RecordKm2
                                                                       : GameColumn::Chevaux_RecordKm);
  const int32_t best = record.GetInt(r.horseId, ROW_KEY);
  // A stored 0 counts as no record; a smaller value beats it, and only while results are recorded.
  if (resultRecording_ && (best == 0 || static_cast<float>(best) > k)) {
    record.SetInt(r.horseId, ROW_KEY, sim::TruncateToInt(k));
    UpdateTrackRecord(s, track.GetRacecourseId(), k);
  }
  s.Col(GameColumn::CurrentRace_Inscriptions_AuKm).SetFloat(r.entryRow, ROW_KEY, k);
  // The last runner still in the race to cross ends it.
  if (r.place == liveCount) world_->SetFinishedFlag();
}

void RaceManager::Checkpoints(Runner& r) const {
  static constexpr GameColumn kColumns[TrackSpline::kCheckpointCount] = {
      GameColumn::CurrentRace_Inscriptions_Place1, GameColumn::CurrentRace_Inscriptions_Place2,
      GameColumn::CurrentRace_Inscriptions_Place3};
  for (int32_t c = 0; c < TrackSpline::kCheckpointCount; ++c) {
    const float mark = world_->Track().GetCheckpoint(c);
    // Only the step that carries the runner past a mark writes that checkpoint, with its group and
    // never below 1.
    if (r.previousDistance < mark && mark < r.distance)
      world_->Server()->Col(kColumns[c]).SetInt(r.entryRow, ROW_KEY, std::max(1, r.group));
  }
}

void RaceManager::Shelter(Runner& r) const {
  const float L = world_->GetRunnerLength();
  const float reach = kShelterLengths * L;
  Vector3 wind;
  wind.Normalize(world_->Track().GetWind());
  r.shelter = 1.0f;
  for (const Runner* other : list_) {
    if (other == &r) continue;
    const Vector3 d = r.worldTransform.Row(3) - other->worldTransform.Row(3);
    // Squared distance minus squared reach, floored at 0; past 9 the other runner gives no
    // shelter.
    const float s = std::max(0.0f, d.Dot(d) - reach * reach);
    if (s > 9.0f) continue;
    Vector3 direction;
    direction.Normalize(d);
    const float c = direction.Dot(wind);
    // c is at least 0 when r lies downwind of the other runner; one within reach and straight
    // downwind takes about 0.5 off.
    if (c >= 0.0f) r.shelter -= (9.0f - s) * c * 0.0555556f;
  }
}

float RaceManager::GetSideClearance(int32_t side, const Runner* runner, Runner** out) const {
  const float L = world_->GetRunnerLength();
  const float W = world_->GetHalfWidth();
  const int32_t d = world_->Track().GetDirection();
  // Side times direction 1 faces the reference edge.
  const bool towardsReference = side * d == 1;
  const int32_t position = PositionOf(runner);
  float best = -1.0f;
  Runner* found = nullptr;
  for (size_t i = 0; i < list_.size(); ++i) {
    Runner* other = list_[i];
    if (other == runner) continue;
    // Runners earlier in the list test overlap with their rear, later ones with their front; a
    // runner not in the list treats all others as earlier.
    const bool before = position < 0 || static_cast<int32_t>(i) < position;
    const bool overlaps = before ? !(other->distance - L > runner->distance + L)
                                 : !(other->distance + L < runner->distance - L);
    if (!overlaps) continue;
    const float gap = towardsReference ? std::fabs(runner->lateral + W) - std::fabs(other->lateral - W)
                                       : std::fabs(other->lateral + W) - std::fabs(runner->lateral - W);
    // Negative gaps are skipped, and the nearest positive one wins.
    if (gap < 0.0f) continue;
    if (found == nullptr || gap < best) {
      best = gap;
      found = other;
    }
  }
  if (out != nullptr) *out = found;
  if (found != nullptr) return best;
  // With no runner in the way, the rail or the track edge bounds the room; a direction that is
  // neither 1 nor -1 gives 0.
  if (side == 1) return runner->GetDistanceToRail();
  if (d == -1) return -(W + runner->lateral);
  if (d == 1) return runner->lateral + world_->Track().GetTrackWidth() - W;
  return 0.0f;
}

float RaceManager::FindNeighbour(float direction, const Runner* runner, float lateralOffset, Runner** out) const {
  if (out != nullptr) *out = nullptr;
  // Truncation makes 1.7 count as ahead and 0.5 return 0.
  const float truncated = std::trunc(direction);
  if (truncated != 1.0f && truncated != -1.0f) return 0.0f;
  const bool ahead = truncated == 1.0f;
  const float L = world_->GetRunnerLength();
  const float W = world_->GetHalfWidth();
  const int32_t position = PositionOf(runner);
  if (position < 0) return kNoNeighbour;
  // Ahead scans the list positions before runner, behind those after it.
  const size_t first = ahead ? 0 : static_cast<size_t>(position) + 1;
  const size_t end = ahead ? static_cast<size_t>(position) : list_.size();
  const float low = runner->lateral + lateralOffset - W;
  const float high = runner->lateral + lateralOffset + W;
  float best = kNoNeighbour;
  Runner* found = nullptr;
  for (size_t i = first; i < end; ++i) {
    Runner* other = list_[i];
    const float otherLow = other->lateral - W;
    const float otherHigh = other->lateral + W;
    const bool covers = (otherLow <= low && low <= otherHigh) || (otherLow <= high && high <= otherHigh);
    if (!covers) continue;
    const float front = runner->distance + L;
    const float rear = runner->distance - L;
    const float otherRear = other->distance - L;
    const float otherFront = other->distance + L;
    if ((otherRear <= front && front <= otherFront) || (otherRear <= rear && rear <= otherFront)) {
      // An overlap along the course pins the answer at 0, since no later gap can be both positive
      // and below it.
      best = 0.0f;
      found = other;
      continue;
    }
    const float gap = ahead ? otherRear - front : rear - otherFront;
    if (gap > 0.0f && gap < best) {
      best = gap;
      found = other;
    }
  }
  if (out != nullptr) *out = found;
  return best;
}

void RaceManager::WriteLastRace() {
  ZDServer& s = *world_->Server();
  const int32_t count = world_->GetRunnerCount();
  for (Runner* r : list_) {
    s.Col(GameColumn::Chevaux_PlaceDerniereCourse).SetInt(r->horseId, ROW_KEY, r->place);
    s.Col(GameColumn::Chevaux_NbChevauxDerniereCourse).SetInt(r->horseId, ROW_KEY, count);
    // Only runners a player controlled at some time get a notice, and the flag is cleared once it
    // is written.
    if (!r->everControlled) continue;
    const int32_t row = AddInformation(s, kRaceNoticeKind, kRaceNoticeText);
    if (row >= 0) {
      // The racecourse comes through entry, race, track, racecourse in turn.
      const int32_t race = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCourse).GetInt(r->entryRow, ROW_KEY);
      const int32_t track = s.Col(GameColumn::Planning_Annee_fkIDPiste).GetInt(race, ROW_KEY);
      const int32_t racecourse = s.Col(GameColumn::Pistes_fkIDHippodrome).GetInt(track, ROW_KEY);
      s.Col(GameColumn::Informations_fkIDCheval).SetInt(row, ROW_INDEX, r->horseId);
      s.Col(GameColumn::Informations_bToutNeuf).SetInt(row, ROW_INDEX, 1);
      s.Col(GameColumn::Informations_fkIDHippodrome).SetInt(row, ROW_INDEX, racecourse);
      s.Col(GameColumn::Informations_DataInt1).SetInt(row, ROW_INDEX, r->place);
    }
    r->everControlled = 0;
  }
}
