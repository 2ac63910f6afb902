// Recipes of the race worlds and the sky: the ground, each course's track
// and rails laid along its spline, advertising boards along the home
// straight, a stand with flags and crowd placements at the finishing post,
// and the sky dome with its cloud layers.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/MemoryBlock.h"
#include "core/ProgramArgs.h"
#include "scene/SplineCurve.h"
#include "tools/ContentScene.h"
#include "tools/RaceContent.h"

namespace race_content {

const Course kCourses[] = {
    {"hippo1", "piste_gazon.msh"},
    {"hippo1", "piste_sable.msh"},
    {"hippo2", "piste_cendree.msh"},
};
const int kCourseCount = static_cast<int>(sizeof kCourses / sizeof kCourses[0]);

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStep = 10.0f;      // length of one track piece
constexpr int kPiecesPerChunk = 12;  // track pieces drawn (and culled) together

// Surface texture of a course, by its spline name.
const char* TrackTexture(const std::string& spline) {
  if (spline.find("sable") != std::string::npos) return "sable.tga";
  if (spline.find("cendree") != std::string::npos) return "cendree.tga";
  return "piste_herbe.tga";
}

// The distance one lap covers: the first point after half the curve's
// sampled length... or the whole curve when the course does not come back.
float LapLength(const SplineCurve& curve) {
  Vector3 start;
  curve.GetPoints(0.0f, &start, nullptr);
  for (float x = 400.0f; x < curve.length; x += 1.0f) {
    Vector3 p;
    curve.GetPoints(x, &p, nullptr);
    if ((p - start).Length() < 1.0f) return x;
  }
  return curve.length;
}

// One course: the track surface between the curves, widened by a metre each
// side, and a rail on each edge, in chunks of pieces.
void AddCourse(ContentScene& scene, const SplineCurve& curve, int32_t trackMaterial, int32_t railMaterial,
               float lift, const char* prefix) {
  const float lap = LapLength(curve);
  const int pieces = static_cast<int>(std::ceil(lap / kStep));
  const bool loops = lap < curve.length;
  int chunk = 0;
  for (int first = 0; first < pieces; first += kPiecesPerChunk, ++chunk) {
    ContentMesh track;
    ContentMesh rails;
    for (int i = first; i < first + kPiecesPerChunk && i < pieces; ++i) {
      const float x0 = static_cast<float>(i) * kStep;
      // On a loop the last piece ends where the first begins: the lap found
      // is up to a unit short of the loop, which would leave a strip undrawn.
      const float x1 = i + 1 == pieces ? (loops ? 0.0f : lap) : x0 + kStep;
      Vector3 a1, a0, b1, b0;
      curve.GetPoints(x0, &a1, &a0);
      curve.GetPoints(x1, &b1, &b0);
      Vector3 acrossA;
      acrossA.Normalize(a0 - a1);
      Vector3 acrossB;
      acrossB.Normalize(b0 - b1);
      const Vector3 up(0.0f, 1.0f, 0.0f);
      const Vector3 l(0.0f, lift, 0.0f);
      const Vector3 surface[4] = {a1 - acrossA + l, a0 + acrossA + l, b0 + acrossB + l, b1 - acrossB + l};
      track.Quad(trackMaterial, surface, up, UvRect{0.0f, 0.0f, 4.0f, 1.0f});
      // Rails: a white bar 1 m up on each edge, seen from both sides.
      for (int side = 0; side < 2; ++side) {
        const Vector3 pa = side == 0 ? a1 - acrossA * 1.5f : a0 + acrossA * 1.5f;
        const Vector3 pb = side == 0 ? b1 - acrossB * 1.5f : b0 + acrossB * 1.5f;
        const Vector3 lo(0.0f, 0.85f, 0.0f);
        const Vector3 hi(0.0f, 1.0f, 0.0f);
        const Vector3 bar[4] = {pa + lo, pa + hi, pb + hi, pb + lo};
        rails.Quad(railMaterial, bar, acrossA, UvRect{});
        rails.Quad(railMaterial, bar, acrossA * -1.0f, UvRect{});
        // A post at the start of the piece.
        Matrix4 post;
        post.SetRow(3, pa);
        rails.Box(railMaterial, post, Vector3(-0.05f, 0.0f, -0.05f), Vector3(0.05f, 1.0f, 0.05f), UvRect{},
                  0xFFFFFFFFu, 4 | 8);
      }
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s_piste_%02d", prefix, chunk);
    scene.Static(name, track);
    std::snprintf(name, sizeof name, "%s_lices_%02d", prefix, chunk);
    scene.Static(name, rails);
  }
}

// Advertising boards outside the outer edge along the last 400 before the
// finishing post, turning through the four "pub" pictures, and the stand
// with its flags and crowd beyond them.
void AddFinishArea(ContentScene& scene, const SplineCurve& curve, const int32_t pub[4], int32_t standMaterial) {
  const float finish = curve.markCount > 0 ? curve.marks[curve.markCount - 1] : curve.length;
  ContentMesh boards[4];
  for (int k = 0; k < 10; ++k) {
    const float x = finish - 400.0f + static_cast<float>(k) * 40.0f;
    Vector3 p1, p0, t1;
    curve.GetPoints(x, &p1, &p0);
    curve.GetDirections(x, &t1, nullptr);
    Vector3 out;
    out.Normalize(p0 - p1);
    // Outside the edge further from the centre of the loop (the curve whose
    // points lie further out).
    const Vector3 base = (p0.Length() > p1.Length() ? p0 + out * 4.0f : p1 - out * 4.0f);
    const Vector3 facing = p0.Length() > p1.Length() ? out * -1.0f : out;
    const Vector3 bottom(0.0f, 0.3f, 0.0f);
    const Vector3 top(0.0f, 1.5f, 0.0f);
    const Vector3 board[4] = {base + bottom, base + top, base + t1 * 6.0f + top, base + t1 * 6.0f + bottom};
    boards[k % 4].Quad(pub[k % 4], board, facing, UvRect{});
  }
  for (int i = 0; i < 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "panneaux_pub%02d", i + 1);
    scene.Static(name, boards[i]);
  }
  Vector3 p1, p0, t1;
  curve.GetPoints(finish, &p1, &p0);
  curve.GetDirections(finish, &t1, nullptr);
  Vector3 out;
  out.Normalize(p0 - p1);
  const bool outsideIs0 = p0.Length() > p1.Length();
  const Vector3 away = outsideIs0 ? out : out * -1.0f;
  const Vector3 foot = (outsideIs0 ? p0 : p1) + away * 14.0f;
  Matrix4 frame;
  frame.SetRow(0, t1);
  frame.SetRow(1, Vector3(0.0f, 1.0f, 0.0f));
  frame.SetRow(2, away);
  frame.SetRow(3, foot);
  ContentMesh stand;
  stand.Box(standMaterial, frame, Vector3(-30.0f, 0.0f, 0.0f), Vector3(30.0f, 4.0f, 8.0f), UvRect{});
  stand.Box(standMaterial, frame, Vector3(-30.0f, 4.0f, 4.0f), Vector3(30.0f, 8.0f, 12.0f), UvRect{});
  scene.Static("tribune", stand);
  for (int k = 0; k < 5; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "drapeau_%02d", k + 1);
    scene.Actor("arrivee", name, "drapeau", frame.TransformPoint(Vector3(-24.0f + 12.0f * k, 8.0f, 12.0f)), 2.0f);
    std::snprintf(name, sizeof name, "foule_%02d", k + 1);
    scene.Actor("arrivee", name, "foule", frame.TransformPoint(Vector3(-24.0f + 12.0f * k, 4.0f, 6.0f)), 10.0f);
  }
}

int MakeWorld(const std::string& dataFolder, const char* world) {
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t grass = scene.Material("herbe", scene.Texture("herbe.tga"));
  const int32_t rail = scene.Material("lice", scene.Texture("lice.tga"));
  const int32_t stand = scene.Material("tribune", scene.Texture("tribune.tga"));
  int32_t pub[4];
  for (int i = 0; i < 4; ++i) {
    char file[24];
    std::snprintf(file, sizeof file, "pub%02d.tga", i + 1);
    pub[i] = scene.Material(file, scene.Texture(file));
  }
  // The ground in tiles (culled one by one) round the courses.
  for (int gx = -2; gx < 2; ++gx) {
    for (int gz = -2; gz < 2; ++gz) {
      ContentMesh tile;
      const float x0 = static_cast<float>(gx) * 500.0f;
      const float z0 = static_cast<float>(gz) * 500.0f;
      const Vector3 p[4] = {Vector3(x0, -0.05f, z0), Vector3(x0, -0.05f, z0 + 500.0f),
                            Vector3(x0 + 500.0f, -0.05f, z0 + 500.0f), Vector3(x0 + 500.0f, -0.05f, z0)};
      tile.Quad(grass, p, Vector3(0.0f, 1.0f, 0.0f), UvRect{0.0f, 0.0f, 50.0f, 50.0f});
      char name[32];
      std::snprintf(name, sizeof name, "sol_%d_%d", gx + 2, gz + 2);
      scene.Static(name, tile);
    }
  }
  int courses = 0;
  for (int c = 0; c < kCourseCount; ++c) {
    if (std::string(kCourses[c].world) != world) continue;
    MemoryBlock block(MEMBLOCK_MANAGED, 0x400000, "course");
    const std::string folder = dataFolder + "/msh/hippo/splines";
    SplineCurve curve(kCourses[c].spline, folder.c_str(), &block, 0, 0.0f);
    if (!curve.IsUsable()) {
      std::fprintf(stderr, "zdtool: course %s/%s cannot be read\n", folder.c_str(), kCourses[c].spline);
      return 1;
    }
    const std::string texture = TrackTexture(kCourses[c].spline);
    const int32_t track = scene.Material(texture.c_str(), scene.Texture(texture.c_str()));
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "c%d", courses);
    AddCourse(scene, curve, track, rail, 0.01f * static_cast<float>(courses + 1), prefix);
    if (courses == 0) AddFinishArea(scene, curve, pub, stand);
    ++courses;
  }
  const std::string base = dataFolder + "/msh/hippo/worlds/";
  int failed = 0;
  for (const std::string& file : {base + world, base + "lod_bas/" + world}) {
    if (!MakeFolders(file) || scene.Save(file, true) != 0) {
      std::fprintf(stderr, "zdtool: %s cannot be written\n", file.c_str());
      ++failed;
    }
  }
  return failed;
}

// A dome of rings between the heights, open at the bottom, seen from inside.
void Dome(ContentMesh& mesh, int32_t material, float radius, float height, float bottom, float uvRepeat) {
  constexpr int kSides = 16;
  constexpr int kRings = 5;
  for (int r = 0; r < kRings; ++r) {
    const float e0 = static_cast<float>(r) / kRings;
    const float e1 = static_cast<float>(r + 1) / kRings;
    const auto ring = [&](float e, float a) {
      const float spread = std::cos(e * kPi * 0.5f) * radius;
      const float y = r == 0 && e == e0 ? bottom : std::sin(e * kPi * 0.5f) * height;
      return Vector3(std::cos(a) * spread, y, std::sin(a) * spread);
    };
    for (int s = 0; s < kSides; ++s) {
      const float a0 = 2.0f * kPi * static_cast<float>(s) / kSides;
      const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / kSides;
      const Vector3 p[4] = {ring(e0, a0), ring(e1, a0), ring(e1, a1), ring(e0, a1)};
      const Vector3 mid = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
      const float u0 = uvRepeat * static_cast<float>(s) / kSides;
      const float u1 = uvRepeat * static_cast<float>(s + 1) / kSides;
      mesh.Quad(material, p, mid * -1.0f, UvRect{u0, 1.0f - e1, u1, 1.0f - e0});
    }
  }
}

int MakeSky(const std::string& dataFolder) {
  ContentScene scene;
  ContentMesh dome;
  Dome(dome, scene.Material("ciel", scene.Texture("ciel.tga")), 5000.0f, 1800.0f, -400.0f, 1.0f);
  // Five cloud layers, each a little lower and smaller than the last; the
  // race view swaps their pictures for the cloudy ones in wet weather.
  for (int i = 0; i < 5; ++i) {
    char file[24];
    std::snprintf(file, sizeof file, "nuages_%02d.tga", i);
    const int32_t material = scene.Material(file, scene.Texture(file), 3);
    const float shrink = 1.0f - 0.04f * static_cast<float>(i + 1);
    Dome(dome, material, 5000.0f * shrink, 1800.0f * shrink, -400.0f, 2.0f + static_cast<float>(i));
  }
  // Kept in its own coordinates: the race view moves it under the camera.
  scene.Animation("ciel", {dome}, 1.0f);
  const std::string file = dataFolder + "/msh/sky_z01_vg.MSH";
  if (MakeFolders(file) && scene.Save(file, true) == 0) return 0;
  std::fprintf(stderr, "zdtool: %s cannot be written\n", file.c_str());
  return 1;
}

}  // namespace

int MakeWorlds(const std::string& dataFolder) {
  int failed = MakeSky(dataFolder);
  std::vector<std::string> done;
  for (int c = 0; c < kCourseCount; ++c) {
    bool seen = false;
    for (const std::string& w : done) seen = seen || w == kCourses[c].world;
    if (seen) continue;
    done.push_back(kCourses[c].world);
    failed += MakeWorld(dataFolder, kCourses[c].world);
  }
  return failed;
}

int CheckInputs(const std::string& dataFolder) {
  const std::string folder = dataFolder + "/msh/hippo/splines";
  int unreadable = 0;
  for (int c = 0; c < kCourseCount; ++c) {
    const std::string file = folder + "/" + kCourses[c].spline;
    if (!CheckInputFile("zdtool", file.c_str())) {
      ++unreadable;
      continue;
    }
    // The spline's reader logs what is wrong with a damaged file.
    MemoryBlock block(MEMBLOCK_MANAGED, 0x400000, "course");
    if (!SplineCurve(kCourses[c].spline, folder.c_str(), &block, 0, 0.0f).IsUsable()) {
      std::fprintf(stderr, "zdtool: %s is not a readable course spline\n", file.c_str());
      ++unreadable;
    }
  }
  if (unreadable != 0)
    std::fprintf(stderr,
                 "zdtool: the race content is laid along the course splines in %s "
                 "(tools/scripts/make_course_splines.py %s writes them); nothing was written\n",
                 folder.c_str(), folder.c_str());
  return unreadable;
}

}  // namespace race_content
