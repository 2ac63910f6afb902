// Recipes of the race's placed objects, each kept in its own coordinates
// (x across the track, y up, z along it) for the transforms the race view
// gives it: the trot start car with its wheels and gate wings, the gallop
// start gates (closed and open), the fault flag, the five distance markers,
// the camera vehicle, the two hurdles, the debug mesh and the horses'
// shadow blobs.
#include <cstdio>
#include <vector>

#include "race/TrackSpline.h"
#include "tools/ContentScene.h"
#include "tools/RaceContent.h"

namespace race_content {

namespace {

const Matrix4 kIdentity;

Matrix4 At(float x, float y, float z) {
  Matrix4 m;
  m.SetRow(3, Vector3(x, y, z));
  return m;
}

std::vector<ContentMesh> One(const ContentMesh& mesh) { return {mesh}; }

int Save(ContentScene& scene, const std::string& file) {
  if (MakeFolders(file) && scene.Save(file, true) == 0) return 0;
  std::fprintf(stderr, "zdtool: %s cannot be written\n", file.c_str());
  return 1;
}

// A pair of wheels on an axle along x.
ContentMesh WheelPair(int32_t material, float halfTrack, float radius) {
  ContentMesh wheels;
  for (float side : {-1.0f, 1.0f}) {
    wheels.Disc(material, kIdentity, side * (halfTrack + 0.1f), radius, 10, side, UvRect{});
    wheels.Disc(material, kIdentity, side * halfTrack, radius, 10, -side, UvRect{});
  }
  wheels.Box(material, kIdentity, Vector3(-halfTrack, -0.04f, -0.04f), Vector3(halfTrack, 0.04f, 0.04f), UvRect{});
  return wheels;
}

int MakeCar(const std::string& blocks) {
  // Animations: 0 body, 1 cab (with a tall camera stand that shows over the
  // gate wings), 2 a wheel pair, 3 left and 4 right gate wing (each hinged
  // at its own origin).
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t paint = scene.Material("voiture", scene.Texture("voiture.tga"));
  const int32_t dark = scene.Material("pneu", scene.Texture("pneu.tga"));
  const int32_t gate = scene.Material("aile", scene.Texture("aile.tga"));
  ContentMesh body;
  body.Box(paint, kIdentity, Vector3(-0.9f, 0.3f, -2.2f), Vector3(0.9f, 1.0f, 2.2f), UvRect{});
  ContentMesh cab;
  cab.Box(paint, kIdentity, Vector3(-0.8f, 1.0f, -0.8f), Vector3(0.8f, 1.6f, 1.0f), UvRect{});
  cab.Box(paint, kIdentity, Vector3(-0.5f, 1.6f, -1.6f), Vector3(0.5f, 2.4f, -0.6f), UvRect{});
  ContentMesh left;
  left.Box(gate, kIdentity, Vector3(-12.0f, -0.5f, -0.05f), Vector3(0.0f, 0.7f, 0.05f), UvRect{0, 0, 6, 1});
  ContentMesh right;
  right.Box(gate, kIdentity, Vector3(0.0f, -0.5f, -0.05f), Vector3(12.0f, 0.7f, 0.05f), UvRect{0, 0, 6, 1});
  bool ok = scene.Animation("carrosserie", One(body), 1.0f) && scene.Animation("cabine", One(cab), 1.0f) &&
            scene.Animation("roues", One(WheelPair(dark, 0.85f, 0.3f)), 1.0f) &&
            scene.Animation("aile_gauche", One(left), 1.0f) && scene.Animation("aile_droite", One(right), 1.0f);
  return ok ? Save(scene, blocks + "car.msh") : 1;
}

int MakeStartGate(const std::string& blocks, const char* name, float side) {
  // Animation 0 the gate open (doors swung back), 1 closed: twenty stalls a
  // metre wide, from the start place at the rail across the track (the
  // runners line up a metre apart from there).
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t frame = scene.Material("stalle", scene.Texture("stalle.tga"));
  const int32_t door = scene.Material("porte", scene.Texture("porte.tga"));
  constexpr int kStalls = 20;
  ContentMesh closed;
  ContentMesh opened;
  for (ContentMesh* m : {&closed, &opened}) {
    for (int s = 0; s <= kStalls; ++s)
      m->Box(frame, At(side * static_cast<float>(s), 0.0f, 0.0f), Vector3(-0.04f, 0.0f, -1.5f),
             Vector3(0.04f, 2.4f, 1.5f), UvRect{});
    m->Box(frame, kIdentity, Vector3(side < 0 ? -kStalls : 0.0f, 2.4f, -1.5f),
           Vector3(side < 0 ? 0.0f : kStalls, 2.7f, 1.5f), UvRect{0, 0, 10, 1});
  }
  for (int s = 0; s < kStalls; ++s) {
    const float x = side * (static_cast<float>(s) + 0.5f);
    closed.Box(door, At(x, 0.3f, 1.5f), Vector3(-0.45f, 0.0f, -0.03f), Vector3(0.45f, 1.8f, 0.03f), UvRect{});
    opened.Box(door, At(x - 0.43f, 0.3f, 1.5f), Vector3(-0.03f, 0.0f, 0.0f), Vector3(0.03f, 1.8f, 0.9f), UvRect{});
  }
  const bool ok = scene.Animation("ouvert", One(opened), 1.0f) && scene.Animation("ferme", One(closed), 1.0f);
  return ok ? Save(scene, blocks + name) : 1;
}

int MakeFaultFlag(const std::string& blocks) {
  ContentScene scene;
  const int32_t pole = scene.Material("mat", scene.Texture("lice.tga"));
  const int32_t cloth = scene.Material("drapeau_faute", scene.Texture("faute.tga"));
  // Four frames of a flag waving on its pole.
  std::vector<ContentMesh> frames(4);
  for (int f = 0; f < 4; ++f) {
    frames[f].Box(pole, kIdentity, Vector3(-0.03f, 0.0f, -0.03f), Vector3(0.03f, 2.0f, 0.03f), UvRect{});
    const float wave = 0.15f * static_cast<float>((f % 2) * 2 - 1);
    const Vector3 p[4] = {Vector3(0.03f, 1.2f, 0.0f), Vector3(0.03f, 2.0f, 0.0f), Vector3(1.2f, 2.0f, wave),
                          Vector3(1.2f, 1.2f, wave)};
    frames[f].Quad(cloth, p, Vector3(0.0f, 0.0f, -1.0f), UvRect{});
  }
  return scene.Animation("drapeau", frames, 4.0f) ? Save(scene, blocks + "flag_fault.msh") : 1;
}

int MakeDistanceMarkers(const std::string& blocks) {
  // Marker k (0 to 4) stands 100 x (k + 1) before the finishing post; its
  // panel shows as many bands as hundreds.
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t post = scene.Material("poteau", scene.Texture("lice.tga"));
  const int32_t panel = scene.Material("distance", scene.Texture("distance.tga"));
  for (int k = 0; k < 5; ++k) {
    ContentMesh marker;
    marker.Box(post, kIdentity, Vector3(-0.05f, 0.0f, -0.05f), Vector3(0.05f, 2.0f, 0.05f), UvRect{});
    marker.Box(panel, At(0.0f, 2.0f, 0.0f), Vector3(-0.5f, 0.0f, -0.05f), Vector3(0.5f, 0.8f, 0.05f),
               UvRect{0.0f, 0.0f, static_cast<float>(k + 1), 1.0f});
    char name[16];
    std::snprintf(name, sizeof name, "%d", (k + 1) * 100);
    if (!scene.Animation(name, One(marker), 1.0f)) return 1;
  }
  return Save(scene, blocks + "distance.msh");
}

int MakeCameraVehicle(const std::string& blocks) {
  // Animations: 0 the vehicle, 1 a wheel pair, 2 the camera and its operator.
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t paint = scene.Material("camion", scene.Texture("voiture.tga"));
  const int32_t dark = scene.Material("pneu", scene.Texture("pneu.tga"));
  ContentMesh body;
  body.Box(paint, kIdentity, Vector3(-1.0f, 0.35f, -2.2f), Vector3(1.0f, 1.4f, 2.4f), UvRect{});
  ContentMesh camera;
  camera.Box(dark, kIdentity, Vector3(-0.3f, 1.4f, -0.3f), Vector3(0.3f, 2.4f, 0.3f), UvRect{});
  camera.Box(dark, kIdentity, Vector3(-0.15f, 2.4f, -0.2f), Vector3(0.15f, 2.7f, 0.6f), UvRect{});
  const bool ok = scene.Animation("vehicule", One(body), 1.0f) &&
                  scene.Animation("roues", One(WheelPair(dark, 0.9f, 0.35f)), 1.0f) &&
                  scene.Animation("camera", One(camera), 1.0f);
  return ok ? Save(scene, blocks + "betacam.msh") : 1;
}

int MakeHurdle(const std::string& blocks, const char* name, const char* texture) {
  // From its origin back across the track (-x) as long as the race view
  // places it, 1.1 high: a brush bank on a white frame.
  ContentScene scene;
  scene.Sun(Vector3(-0.4f, -1.0f, 0.3f));
  const int32_t brush = scene.Material("haie", scene.Texture(texture));
  const int32_t frame = scene.Material("cadre", scene.Texture("lice.tga"));
  const float length = TrackSpline::kHurdleLength;
  ContentMesh hurdle;
  hurdle.Box(brush, kIdentity, Vector3(-length, 0.0f, -0.35f), Vector3(0.0f, 1.1f, 0.35f), UvRect{0, 0, 18, 1});
  hurdle.Box(frame, kIdentity, Vector3(-length, 0.0f, 0.35f), Vector3(0.0f, 0.35f, 0.5f), UvRect{0, 0, 18, 1});
  return scene.Animation("haie", One(hurdle), 1.0f) ? Save(scene, blocks + name) : 1;
}

int MakeDebug(const std::string& msh) {
  // Three unit axes: x red, y green, z blue.
  ContentScene scene;
  const int32_t x = scene.Material("axe_x", scene.Texture("axe_x.tga"));
  const int32_t y = scene.Material("axe_y", scene.Texture("axe_y.tga"));
  const int32_t z = scene.Material("axe_z", scene.Texture("axe_z.tga"));
  ContentMesh axes;
  axes.Box(x, kIdentity, Vector3(0.0f, -0.02f, -0.02f), Vector3(1.0f, 0.02f, 0.02f), UvRect{});
  axes.Box(y, kIdentity, Vector3(-0.02f, 0.0f, -0.02f), Vector3(0.02f, 1.0f, 0.02f), UvRect{});
  axes.Box(z, kIdentity, Vector3(-0.02f, -0.02f, 0.0f), Vector3(0.02f, 0.02f, 1.0f), UvRect{});
  return scene.Animation("axes", One(axes), 1.0f) ? Save(scene, msh + "Debug.msh") : 1;
}

int MakeShadow(const std::string& folder, const char* name, float width, float length) {
  ContentScene scene;
  const int32_t blob = scene.Material("ombre", scene.Texture("ombre.tga"), 3);
  ContentMesh shadow;
  const Vector3 p[4] = {Vector3(-width, 0.02f, -length), Vector3(-width, 0.02f, length),
                        Vector3(width, 0.02f, length), Vector3(width, 0.02f, -length)};
  shadow.Quad(blob, p, Vector3(0.0f, 1.0f, 0.0f), UvRect{});
  return scene.Animation("ombre", One(shadow), 1.0f) ? Save(scene, folder + name) : 1;
}

}  // namespace

int MakeBlocks(const std::string& dataFolder) {
  const std::string blocks = dataFolder + "/msh/hippo/blocks/";
  int failed = MakeCar(blocks);
  failed += MakeStartGate(blocks, "start_droite.msh", 1.0f);
  failed += MakeStartGate(blocks, "start_gauche.msh", -1.0f);
  failed += MakeFaultFlag(blocks);
  failed += MakeDistanceMarkers(blocks);
  failed += MakeCameraVehicle(blocks);
  failed += MakeHurdle(blocks, "haie_01.msh", "haie_01.tga");
  failed += MakeHurdle(blocks, "haie_02.msh", "haie_02.tga");
  failed += MakeDebug(dataFolder + "/msh/");
  const std::string shadows = dataFolder + "/msh/actors/cheval/ombres/";
  failed += MakeShadow(shadows, "Cheval_Ombre.msh", 0.6f, 1.5f);
  // The projected shadow's mesh is the square its texture covers, placed
  // and stretched onto the ground by the race view.
  failed += MakeShadow(shadows, "Cheval_Ombre2.msh", 1.0f, 1.0f);
  return failed;
}

}  // namespace race_content
