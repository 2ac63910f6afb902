// A runner's set-up from its entry, its placement, its orders and the terms
// of the power model; the step itself is in RunnerStep.cpp.
#include "race/Runner.h"

#include <algorithm>
#include <cmath>

#include "database/Join.h"
#include "game/RacePrizes.h"
#include "game/ZDServer.h"
#include "race/JockeyAI.h"
#include "race/RaceManager.h"
#include "race/RaceWorld.h"
#include "race/TrackSpline.h"

namespace {

// Each runner's drive cap, copied into stats.driveCap by InitFromEntry; SetEffortForPower and
// DriveAt never let the drive exceed it.
constexpr float kDriveCap = 500000.0f;
// Speeds below this count as this in the divisors of the drive.
constexpr float kMinDivisorSpeed = 0.05f;
// The whip's starting values.
constexpr float kWhipRecovery = 50.0f;
// Like the whip recovery, these two are only copied into the runner's stats when it is set up.
constexpr float kStrokeTimeout = 10.0f;
constexpr float kStrokeDuration = 1.5f;
// The player's energy by "GameInfo.Difficulty" 0, 1, 2.
constexpr float kEasyEnergy = 1.02f;
// Only the easy level raises the player's energy: 1000 becomes 1020 on easy, 980 on normal, 950 on
// hard and 940 on hard in a harness race.
constexpr float kNormalEnergy = 0.98f;
constexpr float kHardEnergy = 0.95f;
constexpr float kHardEnergyHarness = 0.94f;

// A player-controlled runner leading the race tires sooner.
constexpr float kPlayerLeadFatigue = 0.03f;
// Added to the other one: a harness leader loses 0.03 + 0.05 = 0.08 of its fatigue factor.
constexpr float kPlayerLeadFatigueHarness = 0.05f;

// Values 1 to 3 stand as they are and every other value counts as 0, so a preferred place of 3
// against group 0 costs 3 x 0.0041667 = 0.0125 in GetFatigueFactor.
int32_t PlaceGroupCode(int32_t v) { return v >= 1 && v <= 3 ? v : 0; }

}  // namespace

Runner::Runner(RaceWorld* owner) : world(owner) {
  jockey = new JockeyAI(this);
  // The local offset's translation row puts the model one runner length back; the length is read
  // now, so the world must know it before its runners are made.
  localOffset.m[3][2] = -owner->GetRunnerLength();
}

// The jockey is made by the constructor and owned by this runner alone; copying is deleted so it
// is deleted once.
Runner::~Runner() { delete jockey; }

void Runner::InitFromEntry(int32_t entry, int32_t runnerIndex) {
  ZDServer& s = *world->Server();
  const int32_t type = world->GetRaceType();
  TrackSpline& track = world->Track();

  // A runner set up again (the race view's received runners are set up by
  // the view and again by the start) keeps nothing of its earlier set-up or
  // race: strokes, disqualification, influence and tactic places start anew.
  stats.Reset();
  index = runnerIndex;
  horseId = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval).GetInt(entry, ROW_KEY);
  controller = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).GetInt(entry, ROW_KEY);
  // Set before the control flag is checked, so it records that the entry had a player even when
  // players may not control runners.
  if (controller != 0) everControlled = 1;
  if (world->PlayerControlFlag() == 0) controller = 0;
  // One player controls at most one runner: a later entry of the same player loses control and its
  // player cell is cleared. Only runners at lower indices are checked, so they must be set up
  // first.
  if (controller != 0) {
    for (int32_t i = 0; i < runnerIndex; ++i) {
      const Runner* earlier = world->RunnerAt(i);
      if (earlier != nullptr && earlier->controller == controller) {
        controller = 0;
        s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).SetInt(entry, ROW_KEY, 0);
        break;
      }
    }
  }

  jockeyId = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey).GetInt(entry, ROW_KEY);
  entryRow = entry;
  // An entry without a horse reads its horse's columns at key runnerIndex + 1.
  if (horseId == 0) horseId = runnerIndex + 1;

  const int32_t h = horseId;
  stats.name = s.Col(GameColumn::Chevaux_Nom).GetString(h, ROW_KEY);
  stats.mass = s.Col(GameColumn::Chevaux_Masse).GetFloat(h, ROW_KEY);
  // A horse without a mass (missing row or cell) keeps the default one: the
  // model divides by it.
  if (!(stats.mass > 0.0f)) stats.mass = HorseStats().mass;
  stats.handicap = type == kRaceTrotHarness
                       ? 0.0f
                       : static_cast<float>(s.Col(GameColumn::CurrentRace_Inscriptions_Handicap).GetInt(entry, ROW_KEY));
  stats.power = s.Col(GameColumn::Chevaux_PuissanceCarac).GetFloat(h, ROW_KEY);
  // Only the whole part of the power counts: power 75.6 gives 1 + 75 x 0.000666667 = 1.05.
  topSpeedFactor = 1.0f + std::trunc(stats.power) * 0.000666667f;
  stats.heavinessSensitivity = s.Col(GameColumn::Chevaux_SensibLourdeur).GetFloat(h, ROW_KEY);
  stats.endurance = s.Col(GameColumn::Chevaux_Endurance).GetFloat(h, ROW_KEY);
  stats.acceleration = s.Col(GameColumn::Chevaux_Acceleration).GetFloat(h, ROW_KEY);
  stats.form = s.Col(GameColumn::Chevaux_Forme).GetFloat(h, ROW_KEY);
  stats.temperament = s.Col(GameColumn::Chevaux_Comportement).GetFloat(h, ROW_KEY);
  stats.technique = s.Col(GameColumn::Chevaux_Technique).GetFloat(h, ROW_KEY);
  stats.preferredPlace = s.Col(GameColumn::Chevaux_PrefPlace).GetInt(h, ROW_KEY);
  stats.preferredDistance = s.Col(GameColumn::Chevaux_Pref_eDistance).GetInt(h, ROW_KEY);
  stats.preferredSurface = s.Col(GameColumn::Chevaux_Pref_eSurface).GetInt(h, ROW_KEY);

  const float currentEndurance = s.Col(GameColumn::Chevaux_EnduranceActuelle).GetFloat(h, ROW_KEY);
  stats.level = LevelFromMean((stats.power + currentEndurance + stats.acceleration) * 0.333333f);
  stats.gridPlace = s.Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille).GetInt(entry, ROW_KEY);

  // One point each for surface, distance category, direction, the familiar and the plugs matching
  // their preferences; five matches give a bonus of 0.125.
  int32_t met = 0;
  met += stats.preferredSurface == track.GetSurface() ? 1 : 0;
  met += stats.preferredDistance == track.GetDistanceCategory() ? 1 : 0;
  met += s.Col(GameColumn::Chevaux_PrefCorde).GetInt(h, ROW_KEY) == track.GetDirection() ? 1 : 0;
  met += s.Col(GameColumn::Chevaux_PrefFamilier).GetInt(h, ROW_KEY) ==
                 s.Col(GameColumn::Chevaux_Familier).GetInt(h, ROW_KEY)
             ? 1
             : 0;
  met += s.Col(GameColumn::Chevaux_PrefBouchons).GetInt(h, ROW_KEY) ==
                 s.Col(GameColumn::Chevaux_Bouchons).GetInt(h, ROW_KEY)
             ? 1
             : 0;
  stats.preferenceBonus = 0.025f * static_cast<float>(met);

  jockey->temperament = s.Col(GameColumn::Jockeys_Comportement).GetFloat(jockeyId, ROW_KEY);
  jockey->experience = s.Col(GameColumn::Jockeys_Experience).GetFloat(jockeyId, ROW_KEY);

  stats.driveCap = kDriveCap;
  stats.effort = 0.0f;
  const float base = static_cast<float>(world->GetBaseEnergy());
  // Base 3000, endurance 60 and distance energy 500 give 600 + 500 + 2000 = 3100.
  stats.energy = base * stats.endurance * 0.00333333f + static_cast<float>(world->GetDistanceEnergy()) +
                 base * 0.6666667f;
  if (controller != 0) {
    switch (s.Col(GameColumn::GameInfo_Difficulty).GetInt(0, ROW_INDEX)) {
      case 0: stats.energy *= kEasyEnergy; break;
      case 1: stats.energy *= kNormalEnergy; break;
      case 2: stats.energy *= type == kRaceTrotHarness ? kHardEnergyHarness : kHardEnergy; break;
      default: break;
    }
  }
  // Taken after the difficulty factor, so SustainablePower's reserve is a share of the adjusted
  // energy.
  stats.initialEnergy = stats.energy;

  // Power 60 gives a power base of 13000, which MaxPower scales.
  stats.powerBase = stats.power * 200.0f + 1000.0f;
  stats.effortTime = 0.0f;
  // The bigger the gap between horse and jockey temperament, the smaller the reserve: 50 against
  // 40 gives 90 plus form and acceleration.
  stats.whipReserve = 100.0f - std::fabs(stats.temperament - jockey->temperament) + stats.form + stats.acceleration;
  stats.whipReserveMax = stats.whipReserve;
  stats.powerCopy = stats.power;
  stats.accelerationCopy = stats.acceleration;
  stats.whipRecovery = kWhipRecovery;
  stats.pendingStrokes = 0;
  stats.strokeTimeout = kStrokeTimeout;
  stats.strokeDuration = kStrokeDuration;
  stats.strokeTime = 0.0f;
  stats.whipBoost = 0.0f;

  // Taken at the current distance; Place takes it again where the runner is put.
  heading = track.Heading(distance);
}

void Runner::Place(float atDistance, float atLateral, float atForwardSpeed, float atLateralSpeed) {
  distance = atDistance;
  lateral = atLateral;
  forwardSpeed = atForwardSpeed;
  lateralSpeed = atLateralSpeed;
  heading = world->Track().Heading(distance);
  displayDirection[0] = 0.0f;
  displayDirection[1] = -1.0f;
}

void Runner::SetController(int32_t player) {
  controller = player;
  if (player != 0) everControlled = 1;
}

void Runner::MarkStarted() {
  // Only the running state counts as started, so Whip counts strokes only once the runner had
  // started before the stroke.
  if (world->GetRaceState() == kStateRunning) started = 1;
}

// The first stroke of a series takes a fifth of the reserve as boost (reserve 100: boost 20,
// reserve 80); later strokes only add to the pending count.
void Runner::Whip() {
  if (phase == kPhaseJumping) return;
  if (started) ++stats.strokesGiven;
  MarkStarted();
  if (stats.pendingStrokes == 0) {
    stats.whipBoost = stats.whipReserve * 0.2f;
    stats.whipReserve -= stats.whipBoost;
    stats.strokeTime = 0.0f;
  }
  ++stats.pendingStrokes;
}

void Runner::JumpOrder(float s) {
  if (jumpStrength != 0.0f) return;
  // A player's jockey scales the order by experience: 100 gives x1.1, 50 leaves it, 0 gives x0.9.
  // Then 0.4 becomes 0.6 and 1.3 becomes 1.
  if (controller != 0) s *= (jockey->experience * 0.01f - 0.5f) * 0.2f + 1.0f;
  // NaN goes to the weakest jump.
  jumpStrength = s >= 0.6f ? std::min(s, 1.0f) : 0.6f;
}

// Each weight is 3 minus the squared distance to its corner, floored at 0, then normalised. x = 1,
// y = 0 lies on the top corner: weights 3, 0, 0, all gait. x = 1, y = 1 is the centre: each corner
// at distance 1, a third each.
void Runner::SetInfluence(float x, float y) {
  const float u = x - 1.0f;
  const float v = 1.0f - y;
  // Top, lower left, lower right.
  const float cornerX[3] = {0.0f, -0.866f, 0.866f};
  const float cornerY[3] = {1.0f, -0.5f, -0.5f};
  float w[3];
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float dy = cornerY[i] - v;
    const float dx = cornerX[i] - u;
    w[i] = std::max(0.0f, 3.0f - (dy * dy + dx * dx));
    sum += w[i];
  }
  // A point too far from every corner (or not a number) leaves the weights.
  if (!(sum > 0.0f)) return;
  stats.gaitWeight = w[0] / sum;
  stats.shelterWeight = w[1] / sum;
  stats.recoveryWeight = w[2] / sum;
}

// Grows with the cube of speed: v = 10 gives 50.
float Runner::BaseDragPower(float v) const { return 0.05f * v * v * v; }

// With no exposure only 0.3 of the drag is left: v = 10 gives 0.3 x 100 x 0.5 = 15.
float Runner::AirDragPower(float v) const { return (GetWindExposure() * 0.7f + 0.3f) * v * v * 0.5f; }

float Runner::WindPower(float) const {
  // a is positive when the wind blows against the heading, so a headwind costs power and a
  // tailwind gives some back; shelter below 1 shrinks both. The speed plays no part.
  const float a = -world->Track().GetWind().Dot(heading);
  return std::fabs(a) * shelter * a * 0.5f;
}

float Runner::TotalPower(float v, float a) const {
  const float p = WindPower(v) + AirDragPower(v) + BaseDragPower(v) + a * stats.mass;
  return p > 0.0f ? p : 0.0f;
}

float Runner::GetWindExposure() const {
  // The shelter weight takes up to 0.3 off the exposure, never below 0; a player's runner is
  // brought halfway to 1, so exposure 0 becomes 0.5.
  const float e = std::max(0.0f, exposure - 0.3f * stats.shelterWeight);
  return controller != 0 ? (e + 1.0f) * 0.5f : e;
}

float Runner::MaxPower() const {
  // The bonus over the power base shrinks with speed and vanishes at speed 18; at rest,
  // acceleration 50 gives (1.25 + 1) x the power base.
  return ((1.0f - speed * 0.0555556f) * (stats.acceleration * 1.5f + 50.0f) * 0.01f + 1.0f) * stats.powerBase;
}

// Inverts DriveAt: the effort is the power asked over the drive of full effort at the runner's own
// speed, kept within [0, 1].
void Runner::SetEffortForPower(float p) {
  const float m = std::min(MaxPower() / std::max(kMinDivisorSpeed, speed), stats.driveCap);
  const float e = p / m;
  // A drive of 0 or less (or not a number) cannot give the power: no effort
  // is the only answer that stays finite.
  stats.effort = m > 0.0f && e > 0.0f ? std::min(e, 1.0f) : 0.0f;
  stats.effortTime = 0.0f;
}

float Runner::GetFatigueFactor() const {
  const int32_t type = world->GetRaceType();
  // Half the preference bonus eases fatigue; each unit between the ground's heaviness and the
  // horse's sensitivity adds 0.00025.
  float e = 1.0f - stats.preferenceBonus * 0.5f -
            std::fabs(world->Track().GetGroundHeaviness() - stats.heavinessSensitivity) * 0.00025f;
  e -= static_cast<float>(std::abs(PlaceGroupCode(stats.preferredPlace) - PlaceGroupCode(group))) * 0.0041667f;
  // The first m ranks tire more: with 12 runners m = 2, so rank 0 loses 0.1 and rank 1 loses 0.05.
  const int32_t m = world->GetRunnerCount() / 10 + 1;
  if (rank < m) e -= static_cast<float>(m - rank) * 0.1f / static_cast<float>(m);
  if (type >= kRaceGallop && type <= kRaceTrotRidden && stats.handicap != 0.0f) e -= stats.handicap * 0.005f;
  if (controller != 0 && rank == 0) {
    e -= kPlayerLeadFatigue;
    if (type == kRaceTrotHarness) e -= kPlayerLeadFatigueHarness;
  }
  // The factor never drops below 0.1.
  return std::max(0.1f, e);
}

float Runner::SustainablePower(float reserve) const {
  const float rem = GetRemainingDistance();
  float c = 0.0f;
  if (rem > 0.0f) {
    // Energy 1000, initial 2000, reserve 0.2 leave 600 to spend; over 300 left with factor 0.9
    // that is 1.8. Below the reserve the whole energy is spread instead; nothing remains past the
    // finish.
    c = GetFatigueFactor() * (stats.energy - reserve * stats.initialEnergy) / rem;
    if (c < 0.0f) c = GetFatigueFactor() * stats.energy / rem;
  }
  return std::max(0.0f, c);
}

float Runner::GetDistanceRun() const { return distance - world->Track().GetStartMark(); }

float Runner::GetRemainingDistance() const { return world->Track().GetRaceLength() - GetDistanceRun(); }

// Direction 1 measures from lateral 0, direction -1 from the track's width; any other direction
// gives 0.
float Runner::GetDistanceToRail() const {
  const int32_t d = world->Track().GetDirection();
  const float hw = world->GetHalfWidth();
  if (d == 1) return -lateral - hw;
  if (d == -1) return world->Track().GetTrackWidth() + lateral - hw;
  return 0.0f;
}

float Runner::GetTrotThreshold() const {
  if (!world->IsTrot()) return 0.0f;
  return (stats.gaitWeight * 0.5f + 1.0f) * stats.technique * 0.02f + stats.power * 0.023f + 10.0f +
         world->GetClassFactor();
}

float Runner::GetTrotValue() const {
  if (!world->IsTrot()) return 0.0f;
  return (stats.gaitWeight * 0.5f + 1.0f) * stats.technique * 0.01f + stats.acceleration * 0.025f + effectiveSpeed;
}

void Runner::CheckPaceBreak() {
  if (!world->IsTrot()) return;
  const float threshold = GetTrotThreshold();
  // Half the speed over the threshold; above 1, the runner is more than 2 over it and is
  // disqualified, once.
  const float e = effectiveSpeed > threshold ? (effectiveSpeed - threshold) * 0.5f : 0.0f;
  if (stats.disqualified == 0 && e > 1.0f) {
    // The disqualified take the last places from the bottom up, the first
    // one disqualified the last place: every finisher is placed before them
    // and no two share a place.
    const int32_t count = world->GetRunnerCount();
    int32_t placed = count;
    for (int32_t i = 0; i < count; ++i)
      if (const Runner* other = world->RunnerAt(i); other != nullptr && other->stats.disqualified != 0) --placed;
    stats.disqualified = 1;
    ZDServer& s = *world->Server();
    s.Col(GameColumn::CurrentRace_Inscriptions_Resultat_Course).SetInt(entryRow, ROW_KEY, kResultDisqualified);
    s.Col(GameColumn::CurrentRace_Inscriptions_Temps).SetFloat(entryRow, ROW_KEY, 1200000.0f);
    s.Col(GameColumn::CurrentRace_Inscriptions_Classement).SetInt(entryRow, ROW_KEY, placed);
    rank = placed;
    place = placed;
  }
  // Clamped to [0, 1]; gallop races return early and keep the tendency they had.
  stats.paceBreakTendency = std::clamp(e, 0.0f, 1.0f);
}

void Runner::GetMinimapPosition(Vector3* out) const {
  const TrackSpline& track = world->Track();
  // The model's position, from the translation row of its world transform, is mapped into the
  // course's box: the centre becomes (0.5, 0, 0.5).
  const Vector3 p = worldTransform.Row(3);
  const Vector3& c = track.GetCentre();
  const float size = track.GetSize();
  // A course without its box puts every runner in the middle.
  if (!(size > 0.0f)) {
    *out = Vector3(0.5f, 0.0f, 0.5f);
    return;
  }
  *out = Vector3((p.x - c.x) / size + 0.5f, (p.y - c.y) / size, (p.z - c.z) / size + 0.5f);
}

// Moves only along the current speeds; heading is not recomputed.
void Runner::AdvanceBy(float t) {
  distance += t * forwardSpeed;
  lateral += t * lateralSpeed;
}

float Runner::DriveAt(float divisorSpeed) const {
  // Speeds under 0.05 count as 0.05, so the drive stays finite at rest; it is capped at the drive
  // cap and never negative.
  const float drive = std::min(MaxPower() * stats.effort / std::max(kMinDivisorSpeed, divisorSpeed), stats.driveCap);
  return drive > 0.0f ? drive : 0.0f;
}
