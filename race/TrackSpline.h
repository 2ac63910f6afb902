#pragma once
// The course of one race: the course curve (two parallel curves, curve 1 the
// reference, lateral 0, and curve 0 the track width away, negative lateral
// positions into the track) with the race's start mark and finishing post,
// the track width, the side of the rail, the wind and ground of the race,
// the hurdles of a hurdle race, the checkpoints at 10 %, 50 % and 80 % of the
// race and the course's box for the minimap.
//
// Positions along the course are distances along curve 1 from its origin;
// the race runs from the start mark (the curve's first mark, which the race
// overwrites) to the finishing post (the curve's last mark).
#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "core/Vector3.h"

class MemoryBlock;
class SplineCurve;
class ZDServer;

// A transform whose first three rows are the three vectors (fourth entry 0)
// and whose last row is position with 1.
Matrix4 Matrix4FromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2, const Vector3& position);

// The placement of a hurdle standing across the track where curve 1 is at a
// and curve 0 at b, tangent the course's direction there, direction the
// side of the rail (+1 curve 1, -1 curve 0). Its rows: the direction across
// the track from a to b, up, tangent, and the hurdle's origin, from which
// the hurdle reaches kHurdleLength back along the first row. On a track at
// least kHurdleLength - 2 wide the first row is the unit direction and the
// origin is 34 across from a (rail on curve 1) or a unit beyond b (rail on
// curve 0); on a narrower track the first row is shortened so that the
// hurdle spans the track from a unit beyond b to a unit beyond a.
Matrix4 HurdlePlacement(const Vector3& a, const Vector3& b, const Vector3& tangent, int32_t direction);

class TrackSpline {
public:
  // The hurdles' length along their x axis, back from their origin
  // (HurdlePlacement).
  static constexpr float kHurdleLength = 36.0f;
  // The folder the course files are read from.
  static constexpr const char* kSplineFolder = "msh/hippo/splines";
  static constexpr int32_t kCheckpointCount = 3;

  // Builds the course of race raceId ("Planning_Annee" key) through the
  // server's accessors; the curve's scene is allocated from block. A missing
  // course file gives an empty curve (no samples; the race cannot be run).
  TrackSpline(MemoryBlock* block, ZDServer* server, int32_t raceId);
  ~TrackSpline();
  TrackSpline(const TrackSpline&) = delete;
  TrackSpline& operator=(const TrackSpline&) = delete;

  // A course whose curve can be sampled and whose race length is positive.
  bool IsUsable() const;

  int32_t GetObstacleCount() const { return static_cast<int32_t>(obstacleDistances_.size()); }
  // The hurdle's distance along the course; 0 outside 0 to count - 1.
  float GetObstacleDistance(int32_t i) const;
  // The hurdle's placement (null outside).
  const Matrix4* GetObstaclePlacement(int32_t i) const;

  SplineCurve* GetCurve() const { return curve_; }
  float GetCurveLength() const;
  float GetStartMark() const;
  float GetFinishPost() const;
  float GetRaceLength() const { return raceLength_; }
  float GetZoneLength() const { return zoneLength_; }
  float GetTrackWidth() const { return trackWidth_; }
  // +1: the rail lies on curve 1; -1: on curve 0.
  int32_t GetDirection() const { return direction_; }
  const Vector3& GetWind() const { return wind_; }
  float GetGroundHeaviness() const { return groundHeaviness_; }
  int32_t GetSurface() const { return surface_; }
  int32_t GetDistanceCategory() const { return distanceCategory_; }
  int32_t GetRacecourseKind() const { return racecourseKind_; }
  int32_t GetRacecourseId() const { return racecourseId_; }
  int32_t GetTrackId() const { return trackId_; }
  float GetCheckpoint(int32_t i) const { return i >= 0 && i < kCheckpointCount ? checkpoints_[i] : 0.0f; }
  // min x, 0, min z, max x, 0, max z.
  const float* GetBoundingBox() const { return box_; }
  const Vector3& GetCentre() const { return centre_; }
  float GetSize() const { return size_; }
  float GetMinimapRatio() const { return minimapRatio_; }

  // Position queries along the course.
  // The horizontal curvature of curve 1 at distance x (0 on a course that
  // cannot be sampled).
  float Curvature(float x) const;
  // The unit tangent of curve 1 at x: the runners' heading.
  Vector3 Heading(float x) const;
  // The point at distance x and lateral position lateral: on the line from
  // curve 1 (lateral 0) to curve 0 (lateral minus the track width there).
  Vector3 PositionAt(float x, float lateral) const;

private:
  void BuildObstacles(float start);

  float raceLength_ = 0.0f;
  SplineCurve* curve_ = nullptr;
  ZDServer* server_;
  int32_t racecourseId_ = 0;
  int32_t trackId_ = 0;
  float zoneLength_ = 0.0f;
  Vector3 wind_;
  float groundHeaviness_ = 0.0f;
  float trackWidth_ = 0.0f;
  float box_[6] = {};
  Vector3 centre_;
  float size_ = 0.0f;
  float minimapRatio_ = 0.0f;
  int32_t surface_ = 0;
  int32_t distanceCategory_ = 0;
  int32_t direction_ = 1;
  int32_t racecourseKind_ = 0;
  std::vector<float> obstacleDistances_;
  std::vector<Matrix4> obstaclePlacements_;
  float checkpoints_[kCheckpointCount] = {};
  MemoryBlock* block_;
};
