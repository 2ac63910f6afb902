#pragma once
// The field-wide part of the race, once per running step before the runners
// move: the runners kept in rank order, contacts between them (along and
// across the course), ranks and groups, the finish with the results written
// to the game database, the checkpoints, each runner's wind shelter and air
// exposure, the jockeys' rank-based power factors and the reference runners.
// It also answers the jockeys' questions about their neighbours.
#include <cstdint>
#include <vector>

class RaceWorld;
class Runner;

class RaceManager {
public:
  // The answer of FindNeighbour when there is none.
  static constexpr float kNoNeighbour = 3.4028235e38f;

  explicit RaceManager(RaceWorld* world);

  // Copies the race world's runners into the list.
  void SetRunners(Runner* const* runners, int32_t count);
  // Largest distance first, a finished runner before any runner still
  // racing and earlier places before later ones.
  void SortByRank();
  // From the rail outwards.
  void SortByLane();
  // rank = list position + 1.
  void SetRanks();
  void Update(float dt);

  // The free lateral room on one side of runner: side +1 the rail side, any
  // other value the outer side; out gets the runner that bounds it (null
  // when the edge of the track does).
  float GetSideClearance(int32_t side, const Runner* runner, Runner** out) const;
  // The gap to the nearest runner ahead (direction +1) or behind (-1) whose
  // lateral span covers an edge of runner's span moved by lateralOffset; 0
  // for one that overlaps along the course too. kNoNeighbour and a null out
  // when there is none; 0 and null for any other direction.
  float FindNeighbour(float direction, const Runner* runner, float lateralOffset, Runner** out) const;

  Runner* GetLeader() const { return leader_; }
  Runner* GetHeadReference() const { return headReference_; }
  Runner* GetMainGroupReference() const { return mainGroupReference_; }
  uint8_t GetThird() const { return third_; }
  uint8_t GetTwoThirds() const { return twoThirds_; }
  uint8_t GetFinishedCount() const { return finishedCount_; }
  void SetResultRecording(int32_t on) { resultRecording_ = on; }
  const std::vector<Runner*>& List() const { return list_; }

private:
  // The list position of runner; -1 when it is not in the list.
  int32_t PositionOf(const Runner* runner) const;
  void LongitudinalContacts();
  void LateralContacts();
  void Finish(Runner& runner, int32_t position, int32_t liveCount);
  void Checkpoints(Runner& runner) const;
  void Shelter(Runner& runner) const;
  void WriteLastRace();

  RaceWorld* world_;
  std::vector<Runner*> list_;
  Runner* leader_ = nullptr;
  Runner* headReference_ = nullptr;
  uint8_t third_ = 0;
  Runner* mainGroupReference_ = nullptr;
  uint8_t twoThirds_ = 0;
  uint8_t finishedCount_ = 0;
  int32_t resultRecording_ = 1;
};
