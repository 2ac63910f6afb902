/*
 * Builds one race's course from the game tables. It loads the course curve and moves its first
 * mark to the race's start. It reads the track, racecourse and race rows, then derives the race
 * length, track width, checkpoints and zone length. For a hurdle race it also places hurdles
 * through HurdlePlacement. Every later query samples curve_, which the TrackSpline owns and
 * deletes.
 */
#include "race/TrackSpline.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "game/ZDServer.h"
#include "race/RaceTypes.h"
#include "scene/SceneSpline.h"
#include "scene/SplineCurve.h"

namespace {

// Hurdles stand this far apart, none in the last stretch of the race.
constexpr float kHurdleSpacing = 250.0f;
constexpr float kHurdleFreeEnd = 400.0f;
// A hurdle's placement starts this far across the track from curve 1 when
// the rail is on curve 1, and one unit beyond curve 0 otherwise.
constexpr float kHurdleInset = 34.0f;
constexpr float kHurdleOverhang = 1.0f;
// The track width is measured at this curve distance.
constexpr float kWidthDistance = 100.0f;
constexpr float kCheckpointShares[TrackSpline::kCheckpointCount] = {0.1f, 0.5f, 0.8f};

// Reads one float by key from the game database. It returns 0 when the server has no database
// manager or the game database is missing.
float GameFloat(ZDServer& server, const char* path, int32_t key) {
  DatabaseManager* databases = server.GetDatabaseManager();
  DatabaseObject* game = databases != nullptr ? databases->GetDatabase(server.GetGameDatabase()) : nullptr;
  return game != nullptr ? game->GetFloatData(path, ROW_KEY, key) : 0.0f;
}

}  // namespace

Matrix4 Matrix4FromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2, const Vector3& position) {
  Matrix4 out;
  const Vector3* rows[4] = {&row0, &row1, &row2, &position};
  for (int i = 0; i < 4; ++i) {
    out.SetRow(i, *rows[i]);
    // The fourth column is 0 for the three axes and 1 for the position, so the result is an affine
    // transform with the position in its last row.
    out.m[i][3] = i == 3 ? 1.0f : 0.0f;
  }
  return out;
}

Matrix4 HurdlePlacement(const Vector3& a, const Vector3& b, const Vector3& tangent, int32_t direction) {
  Vector3 across;
  across.Normalize(b - a);
  const Vector3 up(0.0f, 1.0f, 0.0f);
  const float width = (b - a).Length();
  // Points 30 apart give span 32, below 35.99, so the first row is scaled by 32/36 and the origin
  // sits a unit beyond b. The hurdle then reaches 32 back, to a unit beyond a. Points 34 apart
  // give span 36, which takes the full-length case.
  const float span = width + 2.0f * kHurdleOverhang;
  // Less than a centimetre short of the hurdle's length counts as long
  // enough: the width of points a whole number apart is seldom whole.
  if (span < TrackSpline::kHurdleLength - 0.01f) {
    // Narrower than the hurdle is long: the hurdle is shortened along its
    // length to reach a unit beyond either edge and no further, so that it
    // ends inside the rails.
    return Matrix4FromRows(across * (span / TrackSpline::kHurdleLength), up, tangent, b + across * kHurdleOverhang);
  }
  // For a full-length hurdle, direction 1 puts the origin 34 in from a; any other direction puts
  // it a unit beyond b.
  const Vector3 origin = direction == 1 ? a + across * kHurdleInset : b + across * kHurdleOverhang;
  return Matrix4FromRows(across, up, tangent, origin);
}

TrackSpline::TrackSpline(MemoryBlock* block, ZDServer* server, int32_t raceId) : server_(server), block_(block) {
  ZDServer& s = *server;
  trackId_ = s.Col(GameColumn::Planning_Annee_fkIDPiste).GetInt(raceId, ROW_KEY);
  racecourseId_ = s.Col(GameColumn::Pistes_fkIDHippodrome).GetInt(trackId_, ROW_KEY);

  const char* name = s.SplineOverride();
  // A non-empty override name from the server wins over the track's mesh name.
  if (name == nullptr || name[0] == '\0') name = s.Col(GameColumn::Pistes_MshName).GetString(trackId_, ROW_KEY);
  curve_ = new SplineCurve(name, kSplineFolder, block, 0, 0.0f);
  Log("ZD : chargement de la spline %s\n", name);

  // The race ends at the curve's last mark and starts its real distance
  // before it; the start replaces the first mark.
  const float last = curve_->markCount > 0 ? curve_->marks[curve_->markCount - 1] : 0.0f;
  const int32_t distance = s.Col(GameColumn::Planning_Annee_Distance_Reelle).GetInt(raceId, ROW_KEY);
  // A last mark of 3000 and a real distance of 2400 give start 600. A distance beyond the last
  // mark clamps the start to 1.
  const float start = std::max(last - static_cast<float>(distance), 1.0f);
  if (curve_->markCount > 0 && curve_->spline != nullptr && curve_->spline->marks != nullptr)
    curve_->spline->marks[0] = start;

  surface_ = s.Col(GameColumn::Pistes_eSurface).GetInt(trackId_, ROW_KEY);
  distanceCategory_ = s.Col(GameColumn::Planning_Annee_Distance_Crs).GetInt(raceId, ROW_KEY);
  // A rail column value of 1 puts the rail on curve 0 (-1); any other value gives +1.
  direction_ = s.Col(GameColumn::Hippodromes_fkIDCorde).GetInt(racecourseId_, ROW_KEY) == 1 ? -1 : 1;
  racecourseKind_ = s.Col(GameColumn::Hippodromes_eHippo_Race).GetInt(racecourseId_, ROW_KEY);

  const int32_t row = s.CurrentRaceRow();
  wind_ = Vector3(s.Col(GameColumn::CurrentRace_Desc_Vent_X).GetFloat(row, ROW_KEY), 0.0f,
                  s.Col(GameColumn::CurrentRace_Desc_Vent_Z).GetFloat(row, ROW_KEY));
  groundHeaviness_ = s.Col(GameColumn::Planning_Annee_Surface_Lourdeur).GetFloat(raceId, ROW_KEY);

  // raceLength_ must be set here, because BuildObstacles and the checkpoints below both read it.
  raceLength_ = GetFinishPost() - GetStartMark();
  Vector3 p1;
  Vector3 p0;
  curve_->GetPoints(kWidthDistance, &p1, &p0);
  // The width is the gap between the two curves at distance 100, rounded to a whole number.
  trackWidth_ = std::round((p0 - p1).Length());

  if (s.Col(GameColumn::Planning_Annee_eTypeCrs).GetInt(raceId, ROW_KEY) == kRaceHurdles) BuildObstacles(start);

  // Start 600 and race length 2400 give checkpoints at 840, 1800 and 2520, and a zone length of
  // one fifteenth of the race, 160.
  for (int32_t i = 0; i < kCheckpointCount; ++i) checkpoints_[i] = start + raceLength_ * kCheckpointShares[i];
  zoneLength_ = raceLength_ * 0.06666667f;

  const float minX = GameFloat(s, "Pistes.MinX", trackId_);
  const float maxX = GameFloat(s, "Pistes.MaxX", trackId_);
  const float minZ = GameFloat(s, "Pistes.MinZ", trackId_);
  const float maxZ = GameFloat(s, "Pistes.MaxZ", trackId_);
  box_[0] = minX;
  box_[2] = minZ;
  box_[3] = maxX;
  box_[5] = maxZ;
  minimapRatio_ = GameFloat(s, "Pistes.RatioLargeurPisteMinimap_Original", trackId_);
  size_ = std::max(maxX - minX, maxZ - minZ);
  centre_ = Vector3((minX + maxX) / 2.0f, 0.0f, (minZ + maxZ) / 2.0f);

  raceLength_ = GetFinishPost() - GetStartMark();
  zoneLength_ = raceLength_ * 0.06666667f;
}

TrackSpline::~TrackSpline() { delete curve_; }

void TrackSpline::BuildObstacles(float start) {
  // 0.004 is one over the spacing. A race length of 2000 gives n = trunc(1350 / 250) = 5 and
  // offset (1600 - 1250) / 2 = 175. The hurdles then stand at start + 425, 675, 925, 1175 and
  // 1425, the last 575 before the finishing post.
  const float n = std::trunc((raceLength_ - kHurdleFreeEnd - kHurdleSpacing) * 0.004f);
  // A race too short for one hurdle, or one whose count comes out NaN, gets no hurdles and leaves
  // both vectors empty.
  if (!(n > 0.0f)) return;
  const int32_t count = static_cast<int32_t>(n);
  const float offset = (raceLength_ - kHurdleFreeEnd - n * kHurdleSpacing) * 0.5f;
  obstacleDistances_.resize(count);
  obstaclePlacements_.resize(count);
  for (int32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i + 1) * kHurdleSpacing + offset + start;
    obstacleDistances_[i] = x;
    Vector3 a;
    Vector3 b;
    curve_->GetPoints(x, &a, &b);
    Vector3 tangent;
    curve_->GetDirections(x, &tangent, nullptr);
    obstaclePlacements_[i] = HurdlePlacement(a, b, tangent, direction_);
  }
}

bool TrackSpline::IsUsable() const { return curve_ != nullptr && curve_->IsUsable() && raceLength_ > 0.0f; }

float TrackSpline::GetObstacleDistance(int32_t i) const {
  return i >= 0 && i < GetObstacleCount() ? obstacleDistances_[i] : 0.0f;
}

const Matrix4* TrackSpline::GetObstaclePlacement(int32_t i) const {
  return i >= 0 && i < GetObstacleCount() ? &obstaclePlacements_[i] : nullptr;
}

float TrackSpline::GetCurveLength() const { return curve_->length; }

float TrackSpline::GetStartMark() const { return curve_->markCount > 0 ? curve_->marks[0] : 0.0f; }

float TrackSpline::GetFinishPost() const {
  return curve_->markCount > 0 ? curve_->marks[curve_->markCount - 1] : 0.0f;
}

float TrackSpline::Curvature(float x) const {
  float c = 0.0f;
  curve_->Sample(x, &c);
  return c;
}

Vector3 TrackSpline::Heading(float x) const {
  Vector3 tangent;
  curve_->GetDirections(x, &tangent, nullptr);
  return tangent;
}

Vector3 TrackSpline::PositionAt(float x, float lateral) const {
  Vector3 a;
  Vector3 b;
  curve_->GetPoints(x, &a, &b);
  Vector3 across;
  across.Normalize(b - a);
  // A negative lateral moves from curve 1 toward curve 0. For example, lateral -5 gives the point
  // 5 along the unit direction from a to b.
  return a + across * -lateral;
}
