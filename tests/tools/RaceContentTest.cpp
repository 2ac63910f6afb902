// The sample race content is checked in: it must be what the recipes make,
// and it must hold what the race view looks for by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/picture/TgaPicture.h"
#include "scene/SceneData.h"
#include "tests/core/ScratchDir.h"
#include "tests/game/GameServerFixture.h"
#include "tools/RaceContent.h"

namespace fs = std::filesystem;

TEST(RaceContentTest, CheckedInContentIsWhatTheRecipesMake) {
  ScratchDir folder;
  const std::string data = SourceRoot() + "/data";
  // Only the spline inputs are copied in; every other file in the folder is produced by MakeAll.
  fs::create_directories(folder / "msh/hippo/splines");
  for (const auto& entry : fs::directory_iterator(data + "/msh/hippo/splines"))
    fs::copy_file(entry.path(), folder / ("msh/hippo/splines/" + entry.path().filename().string()));
  // MakeAll returns 0 on success.
  ASSERT_EQ(race_content::MakeAll(folder.path), 0);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), folder.path).string();
    ++files;
    // Each generated file must match the checked-in file at the same relative path byte for byte.
    EXPECT_TRUE(ReadWholeFile(entry.path().string()) == ReadWholeFile(data + "/" + relative))
        << relative << " is stale: run zdtool race-content data";
  }
  // The file count guards against a run that makes almost nothing and so compares almost nothing.
  EXPECT_GT(files, 100);
}

TEST(RaceContentTest, ScenesHoldWhatTheRaceViewLooksFor) {
  const std::string msh = SourceRoot() + "/data/msh/";
  struct Expect {
    const char* file;
    int animations;
    const char* named;
  };
  for (const Expect& e : {Expect{"hippo/blocks/car.msh", 5, nullptr}, Expect{"hippo/blocks/start_droite.msh", 2, nullptr},
                          Expect{"hippo/blocks/start_gauche.msh", 2, nullptr},
                          Expect{"hippo/blocks/distance.msh", 5, nullptr}, Expect{"hippo/blocks/betacam.msh", 3, nullptr},
                          Expect{"hippo/blocks/haie_01.msh", 1, nullptr}, Expect{"hippo/blocks/flag_fault.msh", 1, nullptr},
                          Expect{"sky_z01_vg.MSH", 1, nullptr}, Expect{"Debug.msh", 1, nullptr},
                          Expect{"actors/cheval/Galop/Galop_C.msh", 7, "GalopMiChute"},
                          Expect{"actors/cheval/Galop/Galop_jL.msh", 10, "GalopVictoireB"},
                          Expect{"actors/cheval/Monte/Monte_j.msh", 6, "MonteCravache1"},
                          Expect{"actors/cheval/trot/trot_CL.msh", 3, "TrotRapide"},
                          Expect{"actors/cheval/trot/trot_S.msh", 3, "TrotNormal"},
                          Expect{"actors/cheval/trot/RoueSulky.msh", 1, nullptr}}) {
    SceneData scene(nullptr);
    // Load returns 0 on success.
    ASSERT_EQ(scene.Load((msh + e.file).c_str(), nullptr, 1), 0) << e.file;
    EXPECT_EQ(scene.GetAnimationCount(), e.animations) << e.file;
    if (e.named != nullptr) {
      // FindAnimation gives a non-negative index when the name is present.
      EXPECT_GE(scene.FindAnimation(e.named), 0) << e.file;
    }
  }
  // The sky has its dome and five cloud layers; the worlds name the
  // advertising pictures.
  SceneData sky(nullptr);
  ASSERT_EQ(sky.Load((msh + "sky_z01_vg.MSH").c_str(), nullptr, 1), 0);
  EXPECT_EQ(sky.GetTextureCount(), 6);
  for (const char* world : {"hippo/worlds/hippo1", "hippo/worlds/hippo2", "hippo/worlds/lod_bas/hippo1"}) {
    SceneData scene(nullptr);
    ASSERT_EQ(scene.Load((msh + world).c_str(), nullptr, 1), 0) << world;
    EXPECT_GE(scene.FindTexture("pub04.tga"), 0) << world;
    EXPECT_GT(scene.GetAnimationCount(), 20) << world;
    EXPECT_GT(scene.GetActorSectorCount(), 0) << world;
  }
  // The pictures the race view and the horses name outside the scenes, as
  // the game finds them from its folder (letter case aside).
  WorkingFolder here(SourceRoot() + "/data");
  TgaPicture picture;
  for (const char* name : {"textures/horse/shadow2.tga", "textures/horse/shadow2_256.tga", "Textures/FX/rain.tga",
                           "Textures/FX/smoke64.tga", "Textures/horse/numeros/20.tga",
                           "Textures/fond_ciel/nuageux_04.tga", "Textures/jockey/casaque8.tga",
                           "Textures/sulky/sulky.tga"}) {
    PictureInfo info;
    EXPECT_TRUE(picture.ReadHeader(name, 0, &info)) << name;
  }
  PictureInfo info;
  // A missing file is refused, so the successes above say something.
  EXPECT_FALSE(picture.ReadHeader("Textures/FX/none.tga", 0, &info));
}
