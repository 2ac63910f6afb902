// The jockeys' tactics seeded at the start: four rankings of the field
// (remaining energy, power, acceleration, and the sum of those three places)
// give each runner seven scores; the first four choose the placement order,
// the last three the sprint.
#include <algorithm>
#include <vector>

#include "race/JockeyAI.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"

namespace {

struct ScoreAdd {
  int32_t score;  // -1: none
  float value;
};

// What a place adds in one ranking: places 0 to 3 two additions each, then
// the places from 4 to mid - 1 and the places from mid on one each.
struct RankingScores {
  ScoreAdd top[4][2];
  ScoreAdd middle;
  ScoreAdd back;
};

constexpr ScoreAdd kNone = {-1, 0.0f};

constexpr RankingScores kEnergy = {
    {{{0, 7.2f}, {6, 0.6f}}, {{1, 5.4f}, {4, 0.4f}}, {{2, 3.6f}, {5, 0.2f}}, {kNone, kNone}}, {2, 0.9f}, {3, 0.45f}};
constexpr RankingScores kPower = {
    {{{1, 3.6f}, {4, 3.3f}}, {{0, 2.7f}, {5, 2.2f}}, {{2, 1.8f}, {6, 1.1f}}, {kNone, kNone}}, {2, 0.45f}, {3, 0.225f}};
constexpr RankingScores kAcceleration = {
    {{{2, 0.8f}, {5, 5.4f}}, {{1, 0.6f}, {4, 3.6f}}, {{6, 1.8f}, kNone}, {{0, 0.2f}, kNone}}, {2, 0.1f}, {3, 0.05f}};
constexpr RankingScores kSum = {
    {{{4, 2.7f}, kNone}, {{1, 3.3f}, {6, 1.8f}}, {{2, 2.2f}, {5, 0.9f}}, {{0, 1.1f}, kNone}}, {2, 0.55f}, {3, 0.275f}};

void Add(HorseStats& stats, const ScoreAdd& add) {
  if (add.score >= 0) stats.tacticScores[add.score] += add.value;
}

void Score(HorseStats& stats, int32_t place, int32_t mid, const RankingScores& table) {
  if (place < 4) {
    Add(stats, table.top[place][0]);
    Add(stats, table.top[place][1]);
  } else {
    Add(stats, place < mid ? table.middle : table.back);
  }
}

// The runners ordered by key, largest first; equal keys keep the runners'
// order.
template <typename Key>
std::vector<Runner*> Ranked(Runner* const* runners, int32_t count, Key key) {
  std::vector<Runner*> order(runners, runners + count);
  std::stable_sort(order.begin(), order.end(), [&](const Runner* a, const Runner* b) { return key(a) > key(b); });
  return order;
}

}  // namespace

void RaceWorld::SeedTactics() {
  for (Runner* r : runners_) std::fill(std::begin(r->stats.tacticScores), std::end(r->stats.tacticScores), 0.0f);
  const int32_t count = runnerCount_;
  const int32_t mid = (count - 4) / 2 + 4;

  RankByEnergy();
  const auto byPower = Ranked(runners_.data(), count, [](const Runner* r) { return r->stats.powerCopy; });
  for (int32_t p = 0; p < count; ++p) byPower[p]->stats.powerPlace = static_cast<uint8_t>(p);
  const auto byAcceleration =
      Ranked(runners_.data(), count, [](const Runner* r) { return r->stats.accelerationCopy; });
  for (int32_t p = 0; p < count; ++p) byAcceleration[p]->stats.accelerationPlace = static_cast<uint8_t>(p);
  for (Runner* r : runners_)
    r->stats.placeSum = static_cast<uint8_t>(r->stats.energyPlace + r->stats.powerPlace + r->stats.accelerationPlace);
  const auto bySum = Ranked(runners_.data(), count, [](const Runner* r) { return static_cast<int32_t>(r->stats.placeSum); });
  for (int32_t p = 0; p < count; ++p) bySum[p]->stats.sumPlace = static_cast<uint8_t>(p);

  for (Runner* r : runners_) {
    HorseStats& s = r->stats;
    Score(s, s.energyPlace, mid, kEnergy);
    Score(s, s.powerPlace, mid, kPower);
    Score(s, s.accelerationPlace, mid, kAcceleration);
    Score(s, s.sumPlace, mid, kSum);
    if (s.preferredPlace >= 0 && s.preferredPlace <= 3) s.tacticScores[s.preferredPlace] *= 1.5f;

    JockeyAI& j = *r->jockey;
    float best = 0.0f;
    j.placementOrder = eJP_Lead;
    for (int32_t k = 0; k < 4; ++k) {
      if (s.tacticScores[k] > best) {
        best = s.tacticScores[k];
        j.placementOrder = k;
      }
    }
    j.reserveFraction = 0.1f;
    const float* t = s.tacticScores;
    j.sprintDistance = 500.0f;
    j.sprintStyle = 0;
    if (t[4] > t[6]) {
      j.sprintDistance = 450.0f;
      j.sprintStyle = 1;
    }
    if (t[5] > std::max(t[4], t[6])) {
      j.sprintDistance = 400.0f;
      j.sprintStyle = 2;
    }
  }
}
