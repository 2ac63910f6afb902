// The menu engine's graph and 3D sprites drawn by the OpenGL renderer and
// read back, as the horse sheet and the season screen use them: a graph's
// ribbon lies in its container's rectangle with larger values higher, and
// the shipped horse mesh shows in its container in the colours of the coat
// picture laid on its kit's texture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Directory.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/MeshKit.h"
#include "display/Sprite3D.h"
#include "display/SpriteContainer.h"
#include "display/SpriteGraph.h"
#include "platform/gl/GlPlatform.h"
#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "render/gl/DirectXGraphic.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 160;

class Box : public SpriteContainer {
public:
  SpritePlacement placement;
  Box(float x, float y, float width, float height) {
    placement.x = x;
    placement.y = y;
    placement.width = width;
    placement.height = height;
  }
  SpritePlacement Placement() const override { return placement; }
  void ClipRectangle(float rect[4]) override {
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = kWidth;
    rect[3] = kHeight;
  }
};

// The pixels read back, top row first, and what a rectangle of them holds.
struct Frame {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
  uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * kWidth + x]; }
  static int32_t Channel(uint32_t p, int32_t shift) { return int32_t(p >> shift & 0xFF); }
  // Pixels not black, and the sums of their red and blue.
  int32_t Lit(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t* red = nullptr,
              int64_t* blue = nullptr) const {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const uint32_t p = At(x, y);
        if ((p & 0xF0F0F0u) == 0) continue;
        ++n;
        if (red) *red += Channel(p, 16);
        if (blue) *blue += Channel(p, 0);
      }
    return n;
  }
  // The topmost row of column x that is lit, or -1.
  int32_t Top(int32_t x) const {
    for (int32_t y = 0; y < kHeight; ++y)
      if ((At(x, y) & 0xF0F0F0u) != 0) return y;
    return -1;
  }
};

class MenuSpriteRender : public ::testing::Test {
protected:
  void SetUp() override {
    if (apptest::SourceDir().empty()) GTEST_SKIP() << "ZD_SOURCE_DIR is not set";
    std::string error;
    if (!gl::StartVideo(&error)) GTEST_SKIP() << "no video: " << error;
    window_ = gl::CreateHiddenWindow(kWidth, kHeight, true, &error);
    ASSERT_NE(window_, nullptr) << error;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir((apptest::SourceDir() + "/data").c_str()), 0);
    SaveStartDirectory();
    renderer_ = new DirectXGraphic(64, 64);
    renderer_->SetCursorSize(0);
    if (renderer_->Init(0, 0, window_, 32, 0, 16, 0, 1, kWidth, kHeight, 0) != 1) GTEST_SKIP() << "no OpenGL device";
    // The driver's own allocations stay reachable when it is unloaded.
    platform::KeepLoadedLibraries();
    ViewportDesc viewport;
    viewport.width = kWidth;
    viewport.height = kHeight;
    ASSERT_TRUE(engine_.Init(renderer_, viewport, 8, 64, 32, 10.0f, 3000.0f, 1));
  }
  void TearDown() override {
    for (Kit* kit : kits_) {
      kit->Release(renderer_);
      engine_.DeleteKit(kit);
    }
    delete renderer_;
    if (old_[0] != 0 && chdir(old_) == 0) SaveStartDirectory();
    if (window_ != nullptr) gl::DestroyWindow(window_);
  }

  // One frame of the menu layer: its head chain, then the sprites' lists.
  // The kits' animations are held at their first frame: the engine poses
  // them by the clock, and two frames compared must show one pose.
  Frame Draw(std::initializer_list<DisplayObject*> sprites) {
    engine_.Update();
    for (Kit* kit : kits_) kit->Animate(0.0f);
    ClearValues black;
    black.colour = 0xFF000000u;
    renderer_->Command(GC_SetClearValues, &black);
    renderer_->Command(GC_ClearZ);
    renderer_->Command(GC_BeginFrame);
    renderer_->Command(GC_Clear);
    renderer_->Execute(engine_.HeadChain());
    for (DisplayObject* s : sprites) renderer_->Execute(s->DisplayList());
    renderer_->Command(GC_EndFrame);
    Frame f;
    EXPECT_TRUE(renderer_->ReadBackBuffer(0, 0, kWidth, kHeight, f.pixels.data()));
    return f;
  }

  MenuEngine engine_;
  DirectXGraphic* renderer_ = nullptr;
  std::vector<Kit*> kits_;
  void* window_ = nullptr;
  char old_[4096] = {};
};

TEST_F(MenuSpriteRender, AGraphDrawsItsRibbonInItsContainerHigherValuesHigher) {
  MaterialKit* kit = engine_.NewMaterialKit("menus\\Title.msh");
  ASSERT_NE(kit, nullptr);
  kits_.push_back(kit);
  kit->Acquire(renderer_);
  Material* gold = kit->FindMaterial("Title");
  ASSERT_NE(gold, nullptr);
  SpriteGraph* graph = engine_.NewSpriteGraph();
  ASSERT_NE(graph, nullptr);
  graph->SetMaterial(gold);
  Box box(20.0f, 30.0f, 120.0f, 80.0f);
  graph->SetContainer(&box);
  graph->SetWidth(3.0f);
  // A peak in the middle of a rising and a falling side.
  graph->AddData(0.0f, 10.0f);
  graph->AddData(1.0f, 30.0f);
  graph->AddData(2.0f, 10.0f);
  graph->SetRange(0.0f, 10.0f, 2.0f, 30.0f);

  const Frame f = Draw({graph});
  EXPECT_GT(f.Lit(20, 30, 140, 110), 150) << "no ribbon in the container";
  EXPECT_EQ(f.Lit(0, 0, kWidth, 26) + f.Lit(0, 114, kWidth, kHeight), 0) << "ribbon outside the container";
  // The middle value is the highest: its column is lit near the top edge,
  // the ends near the bottom edge.
  EXPECT_LE(f.Top(80), 34);
  EXPECT_GE(f.Top(24), 100);
  EXPECT_GE(f.Top(136), 100);

  // Cleared data draws nothing.
  graph->ClearData();
  EXPECT_EQ(Draw({graph}).Lit(0, 0, kWidth, kHeight), 0);
  engine_.DeleteSprite(graph);
}

TEST_F(MenuSpriteRender, TheHorseMeshShowsInItsContainerInTheCoatLaidOnItsTexture) {
  MeshKit* kit = engine_.NewMeshKit("msh\\actors\\cheval\\Galop\\Galop_C.msh", 0);
  ASSERT_NE(kit, nullptr);
  kits_.push_back(kit);
  kit->Acquire(renderer_);
  ASSERT_GT(kit->MeshCount(), 0);
  Sprite3D* horse = engine_.NewSprite3D();
  ASSERT_NE(horse, nullptr);
  horse->SetMesh(kit->GetMesh(0));
  // Centred at a scale that fits the side view, turned to show its side.
  Box box(100.0f, 20.0f, 120.0f, 120.0f);
  box.placement.hAlign = 1;
  box.placement.vAlign = 1;
  box.placement.scale = 40.0f;
  horse->SetContainer(&box);
  horse->Rotate(0.0f, 1.5708f, 0.0f);

  // The mesh's own coat is the bay: red well above blue.
  Frame f = Draw({horse});
  int64_t red = 0, blue = 0;
  const int32_t inside = f.Lit(100, 20, 220, 140, &red, &blue);
  EXPECT_GT(inside, 1000) << "no horse in the container";
  EXPECT_EQ(f.Lit(0, 0, 96, kHeight), 0) << "horse outside the container";
  ASSERT_GT(inside, 0);
  EXPECT_GT((red - blue) / inside, 40) << "not the bay";

  // Its kit's texture laid again from the grey coat, as the horse sheet
  // lays a horse's coat: the same pixels turn grey.
  SceneObject* scene = kit->Scene();
  ASSERT_NE(scene, nullptr);
  ASSERT_GT(scene->Materials()->TextureCount(), 0);
  TextureDesc* coat = scene->Materials()->Texture(0);
  const char* grey[1] = {"Textures/horse/robe_gris.tga"};
  const char** own = coat->nameList;
  coat->nameList = grey;
  renderer_->Command(GC_LoadTexture, coat);
  coat->nameList = own;
  f = Draw({horse});
  red = blue = 0;
  const int32_t greyInside = f.Lit(100, 20, 220, 140, &red, &blue);
  // (The darker mane and legs of each coat fall either side of "lit".)
  EXPECT_NEAR(greyInside, inside, inside / 20);
  ASSERT_GT(greyInside, 0);
  EXPECT_LT((red - blue) / greyInside, 20) << "not the grey";
  EXPECT_GT(red / greyInside, 100);
  engine_.DeleteSprite(horse);
}

}  // namespace
