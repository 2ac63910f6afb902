// Recipes of the horses, riders, sulkies and wheels of the three
// disciplines, with every animation the horse set looks up by name. The
// models face -z (the race view turns them to run forwards), the horse's
// middle at the origin, its hooves at y 0.
//
// Items (materials) follow the horse set's draw slots: the horse has one
// (its coat, textured with the bay coat beside the mesh), the rider two
// (the silks, then the shared rider texture), the sulky and its wheel one
// each. Texture coordinates share one layout with
// the layered pictures: the horse's body in the lower half of its picture,
// its legs in the upper left quarter, its head and neck in the upper right;
// the rider's jacket in the lower half, sleeves upper left, cap upper right.
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/ContentScene.h"
#include "tools/RaceContent.h"

namespace race_content {

namespace {

constexpr float kTwoPi = 6.2831853f;
const UvRect kBodyUv{0.0f, 0.0f, 1.0f, 0.5f};
const UvRect kLegUv{0.0f, 0.5f, 0.5f, 1.0f};
const UvRect kHeadUv{0.5f, 0.5f, 1.0f, 1.0f};

Matrix4 Placed(float x, float y, float z, float pitch = 0.0f) {
  Matrix4 m;
  m.SetRotation(0, pitch);
  m.SetRow(3, Vector3(x, y, z));
  return m;
}

Matrix4 Then(const Matrix4& first, const Matrix4& second) {
  Matrix4 m;
  m.MultiplyAffine(second, first);
  return m;
}

// How a frame holds the horse: leg swings (front left, front right, hind
// left, hind right), the body's lift and pitch, the head's nod.
struct HorsePose {
  float legs[4] = {0, 0, 0, 0};
  float lift = 0.0f;
  float pitch = 0.0f;
  float nod = 0.0f;
};

void HorseFrame(ContentMesh& mesh, const HorsePose& pose, bool lowDetail) {
  const Matrix4 body = Placed(0.0f, pose.lift, 0.0f, pose.pitch);
  mesh.Box(0, body, Vector3(-0.3f, 1.0f, -0.8f), Vector3(0.3f, 1.55f, 0.9f), kBodyUv);
  // Neck and head reach forward (-z) and up.
  const Matrix4 neck = Then(Placed(0.0f, 1.35f, -0.75f, -0.7f + pose.nod), body);
  mesh.Box(0, neck, Vector3(-0.14f, 0.0f, -0.2f), Vector3(0.14f, 0.75f, 0.15f), kHeadUv);
  const Matrix4 head = Then(Placed(0.0f, 0.7f, -0.05f, 1.1f), neck);
  mesh.Box(0, head, Vector3(-0.12f, -0.1f, -0.15f), Vector3(0.12f, 0.55f, 0.12f), kHeadUv);
  const float hipZ[4] = {-0.6f, -0.6f, 0.7f, 0.7f};
  const float hipX[4] = {-0.18f, 0.18f, -0.18f, 0.18f};
  for (int i = 0; i < 4; ++i) {
    const Matrix4 leg = Then(Placed(hipX[i], 1.05f, hipZ[i], pose.legs[i]), body);
    mesh.Box(0, leg, Vector3(-0.07f, -1.05f, -0.07f), Vector3(0.07f, 0.0f, 0.07f), kLegUv, 0xFFFFFFFFu,
             lowDetail ? 8 : 0);
  }
  if (!lowDetail) {
    const Matrix4 tail = Then(Placed(0.0f, 1.45f, 0.9f, 0.5f), body);
    mesh.Box(0, tail, Vector3(-0.05f, -0.7f, -0.05f), Vector3(0.05f, 0.0f, 0.08f), kHeadUv);
  }
}

enum class Gait { kGallop, kTrot, kWait, kJump, kFall };

HorsePose HorseAt(Gait gait, float amplitude, float t) {
  HorsePose pose;
  const float a = kTwoPi * t;
  switch (gait) {
    case Gait::kGallop: {
      const float phase[4] = {0.0f, 0.15f, 0.5f, 0.62f};
      for (int i = 0; i < 4; ++i) pose.legs[i] = amplitude * std::sin(a + kTwoPi * phase[i]);
      pose.lift = 0.06f * std::sin(a);
      pose.pitch = 0.05f * std::sin(a + 1.0f);
      pose.nod = 0.12f * std::sin(a);
      break;
    }
    case Gait::kTrot: {
      // Diagonal pairs move together.
      const float phase[4] = {0.0f, 0.5f, 0.5f, 0.0f};
      for (int i = 0; i < 4; ++i) pose.legs[i] = amplitude * std::sin(a + kTwoPi * phase[i]);
      pose.lift = 0.04f * std::fabs(std::sin(a));
      pose.nod = 0.05f * std::sin(2.0f * a);
      break;
    }
    case Gait::kWait:
      pose.nod = 0.15f * std::sin(a);
      pose.legs[0] = 0.1f * std::sin(a);
      break;
    case Gait::kJump:
      pose.lift = 1.0f * std::sin(0.5f * a);
      pose.pitch = -0.35f * std::cos(0.5f * a);
      pose.legs[0] = pose.legs[1] = -1.1f * std::sin(0.5f * a);
      pose.legs[2] = pose.legs[3] = 0.9f * std::sin(0.5f * a);
      break;
    case Gait::kFall:
      pose.lift = 0.5f * std::sin(0.5f * a) - 0.2f * t;
      pose.pitch = 0.4f * std::sin(0.5f * a);
      pose.legs[0] = pose.legs[1] = -0.8f * std::sin(0.5f * a);
      break;
  }
  return pose;
}

// The rider: where it sits and how it holds itself.
enum class Seat { kGallop, kMonte, kSulky };
enum class Act { kRide, kWhip, kWait, kVictory, kJump, kFall };

void RiderFrame(ContentMesh& mesh, Seat seat, Act act, float t, float horseLift, float horsePitch,
                bool lowDetail) {
  const float a = kTwoPi * t;
  float y = 1.55f;
  float z = 0.05f;
  float lean = -0.6f;  // forward over the neck
  if (seat == Seat::kMonte) lean = -0.2f;
  if (seat == Seat::kSulky) {
    y = 0.95f;
    z = 2.05f;
    lean = 0.15f;
  }
  const float bob = act == Act::kRide ? 0.05f * std::sin(2.0f * a) : 0.0f;
  Matrix4 seatAt = Placed(0.0f, y + bob, z, lean);
  if (seat != Seat::kSulky) seatAt = Then(seatAt, Placed(0.0f, horseLift, 0.0f, horsePitch));
  // Silks (item 0): jacket, sleeves, cap.
  mesh.Box(0, seatAt, Vector3(-0.2f, 0.15f, -0.15f), Vector3(0.2f, 0.75f, 0.15f), kBodyUv);
  float arm = 0.9f;
  if (act == Act::kWhip) arm = 0.9f + 1.8f * std::sin(0.5f * a);
  if (act == Act::kVictory) arm = 2.8f + 0.3f * std::sin(a);
  for (float side : {-1.0f, 1.0f}) {
    const float swing = side > 0.0f ? arm : 0.9f;
    const Matrix4 shoulder = Then(Placed(side * 0.26f, 0.7f, 0.0f, swing), seatAt);
    mesh.Box(0, shoulder, Vector3(-0.06f, -0.55f, -0.06f), Vector3(0.06f, 0.0f, 0.06f), kLegUv);
  }
  const Matrix4 headAt = Then(Placed(0.0f, 0.75f, 0.0f), seatAt);
  mesh.Box(0, headAt, Vector3(-0.13f, 0.18f, -0.13f), Vector3(0.13f, 0.36f, 0.13f), kHeadUv);
  // Shared rider texture (item 1): face, breeches and boots.
  mesh.Box(1, headAt, Vector3(-0.11f, 0.0f, -0.11f), Vector3(0.11f, 0.18f, 0.11f), UvRect{0.5f, 0.5f, 1.0f, 1.0f});
  for (float side : {-1.0f, 1.0f}) {
    const Matrix4 thigh = Then(Placed(side * 0.16f, 0.15f, 0.0f, seat == Seat::kSulky ? -1.3f : -0.4f), seatAt);
    mesh.Box(1, thigh, Vector3(-0.07f, -0.45f, -0.07f), Vector3(0.07f, 0.0f, 0.07f), UvRect{0.0f, 0.0f, 0.5f, 1.0f},
             0xFFFFFFFFu, lowDetail ? 12 : 0);
  }
}

struct Clip {
  const char* name;
  int frames;
  float fps;
};

// The animations of each part, by discipline, with the frame counts the
// gait tables play.
const Clip kGallopHorse[] = {{"GalopLent", 24, 24}, {"GalopNormal", 24, 24}, {"GalopRapide", 24, 24},
                             {"GalopAttenteH", 48, 12}, {"GalopAttenteI", 48, 12},
                             {"GalopSautNormal", 21, 24}, {"GalopMiChute", 21, 24}};
const Clip kGallopRider[] = {{"GalopLent", 12, 24}, {"GalopNormal", 12, 24}, {"GalopRapide", 12, 24},
                             {"GalopCravache1", 24, 24}, {"GalopAttenteH", 48, 12}, {"GalopAttenteI", 48, 12},
                             {"GalopVictoireA", 48, 12}, {"GalopVictoireB", 24, 12},
                             {"GalopSautNormal", 21, 24}, {"GalopMiChute", 21, 24}};
const Clip kMonteHorse[] = {{"MonteLent", 24, 24}, {"MonteNormal", 24, 24}, {"MonteRapide", 24, 24}};
const Clip kMonteRider[] = {{"MonteLent", 12, 24}, {"MonteNormal", 12, 24}, {"MonteRapide", 12, 24},
                            {"MonteCravache1", 24, 24}, {"MonteVictoireA", 36, 12}, {"MonteVictoireB", 24, 12}};
const Clip kTrotHorse[] = {{"TrotLent", 24, 24}, {"TrotNormal", 24, 24}, {"TrotRapide", 24, 24}};
const Clip kTrotRider[] = {{"TrotLent", 12, 24}, {"TrotCravache1", 24, 24}, {"TrotVictoireA", 36, 12},
                           {"TrotVictoireB", 36, 12}};
const Clip kTrotSulky[] = {{"TrotLent", 12, 24}, {"TrotNormal", 12, 24}, {"TrotRapide", 12, 24}};

bool Has(const char* name, const char* part) { return std::string(name).find(part) != std::string::npos; }

Gait GaitOf(const char* name, bool trot) {
  if (Has(name, "Attente")) return Gait::kWait;
  if (Has(name, "Saut")) return Gait::kJump;
  if (Has(name, "Chute")) return Gait::kFall;
  return trot ? Gait::kTrot : Gait::kGallop;
}

float AmplitudeOf(const char* name) {
  if (Has(name, "Lent")) return 0.35f;
  if (Has(name, "Rapide")) return 0.65f;
  return 0.5f;
}

Act ActOf(const char* name) {
  if (Has(name, "Cravache")) return Act::kWhip;
  if (Has(name, "Victoire")) return Act::kVictory;
  if (Has(name, "Attente")) return Act::kWait;
  if (Has(name, "Saut")) return Act::kJump;
  if (Has(name, "Chute")) return Act::kFall;
  return Act::kRide;
}

int Save(ContentScene& scene, const std::string& file) {
  if (MakeFolders(file) && scene.Save(file, true) == 0) return 0;
  std::fprintf(stderr, "zdtool: %s cannot be written\n", file.c_str());
  return 1;
}

template <size_t N>
int MakeHorse(const std::string& file, const Clip (&clips)[N], bool trot, bool lowDetail) {
  ContentScene scene;
  scene.Material("robe", scene.Texture("robe.tga"));
  for (const Clip& clip : clips) {
    std::vector<ContentMesh> frames(static_cast<size_t>(clip.frames));
    for (int f = 0; f < clip.frames; ++f) {
      const float t = static_cast<float>(f) / static_cast<float>(clip.frames);
      HorseFrame(frames[static_cast<size_t>(f)], HorseAt(GaitOf(clip.name, trot), AmplitudeOf(clip.name), t),
                 lowDetail);
    }
    if (!scene.Animation(clip.name, frames, clip.fps)) return 1;
  }
  return Save(scene, file);
}

template <size_t N>
int MakeRider(const std::string& file, const Clip (&clips)[N], Seat seat, bool lowDetail) {
  ContentScene scene;
  scene.Material("casaque", -1);
  scene.Material("jockey", -1);
  for (const Clip& clip : clips) {
    std::vector<ContentMesh> frames(static_cast<size_t>(clip.frames));
    for (int f = 0; f < clip.frames; ++f) {
      const float t = static_cast<float>(f) / static_cast<float>(clip.frames);
      // The rider follows the horse's lift and pitch in jumps and falls.
      const Gait gait = GaitOf(clip.name, seat != Seat::kGallop);
      const HorsePose horse = gait == Gait::kJump || gait == Gait::kFall ? HorseAt(gait, 0.5f, t) : HorsePose();
      RiderFrame(frames[static_cast<size_t>(f)], seat, ActOf(clip.name), t, horse.lift, horse.pitch, lowDetail);
    }
    if (!scene.Animation(clip.name, frames, clip.fps)) return 1;
  }
  return Save(scene, file);
}

int MakeSulky(const std::string& file) {
  ContentScene scene;
  scene.Material("sulky", -1);
  for (const Clip& clip : kTrotSulky) {
    std::vector<ContentMesh> frames(static_cast<size_t>(clip.frames));
    for (int f = 0; f < clip.frames; ++f) {
      const float bob = 0.02f * std::sin(kTwoPi * static_cast<float>(f) / static_cast<float>(clip.frames));
      ContentMesh& m = frames[static_cast<size_t>(f)];
      for (float side : {-1.0f, 1.0f}) {
        m.Box(0, Placed(side * 0.4f, 0.95f + bob, 0.0f), Vector3(-0.03f, -0.03f, -0.6f),
              Vector3(0.03f, 0.03f, 2.1f), UvRect{});
        m.Box(0, Placed(side * 0.72f, 0.32f, 1.314f), Vector3(-0.03f, 0.0f, -0.03f),
              Vector3(0.03f, 0.65f + bob, 0.03f), UvRect{});
      }
      m.Box(0, Placed(0.0f, 0.9f + bob, 2.1f), Vector3(-0.75f, -0.05f, -0.2f), Vector3(0.75f, 0.05f, 0.25f),
            UvRect{});
    }
    if (!scene.Animation(clip.name, frames, clip.fps)) return 1;
  }
  return Save(scene, file);
}

int MakeWheel(const std::string& file) {
  // A wheel pair on its axle, turned about x by the race view.
  ContentScene scene;
  scene.Material("roue", -1);
  ContentMesh wheels;
  const Matrix4 none;
  for (float side : {-1.0f, 1.0f}) {
    wheels.Disc(0, none, side * 0.8f, 0.31f, 12, side, UvRect{});
    wheels.Disc(0, none, side * 0.75f, 0.31f, 12, -side, UvRect{});
  }
  wheels.Box(0, none, Vector3(-0.75f, -0.02f, -0.02f), Vector3(0.75f, 0.02f, 0.02f), UvRect{});
  return scene.Animation("Roue", {wheels}, 24.0f) ? Save(scene, file) : 1;
}

}  // namespace

int MakeHorses(const std::string& dataFolder) {
  const std::string horses = dataFolder + "/msh/actors/cheval/";
  int failed = 0;
  for (bool low : {false, true}) {
    const std::string l = low ? "L" : "";
    failed += MakeHorse(horses + "Galop/Galop_C" + l + ".msh", kGallopHorse, false, low);
    failed += MakeRider(horses + "Galop/Galop_j" + l + ".msh", kGallopRider, Seat::kGallop, low);
    failed += MakeHorse(horses + "Monte/Monte_C" + l + ".msh", kMonteHorse, true, low);
    failed += MakeRider(horses + "Monte/Monte_j" + l + ".msh", kMonteRider, Seat::kMonte, low);
    failed += MakeHorse(horses + "trot/trot_C" + l + ".msh", kTrotHorse, true, low);
    failed += MakeRider(horses + "trot/trot_j" + l + ".msh", kTrotRider, Seat::kSulky, low);
  }
  failed += MakeSulky(horses + "trot/trot_S.msh");
  failed += MakeSulky(horses + "trot/trot_SL.msh");
  failed += MakeWheel(horses + "trot/RoueSulky.msh");
  failed += MakeWheel(horses + "trot/RoueSulkyL.msh");
  return failed;
}

}  // namespace race_content
