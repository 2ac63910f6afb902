// Compiled scripts driving the menu engine through its natives: kits loaded,
// materials found, 2D sprites made and set up, the engine's defaults, and
// handles that are stale, null or of the wrong kind giving neutral results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KitSceneFiles.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/MenuEngineNatives.h"
#include "display/Sprite2D.h"
#include "display/Sprite3D.h"
#include "display/SpriteGraph.h"
#include "display/SpriteViewport.h"
#include "render/RecordingGraphic.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "script/ScriptVM.h"
#include "tests/core/ScratchDir.h"
#include "tests/scene/SceneObjectFixtures.h"
#include "display/MeshInstance.h"
#include "display/MeshKit.h"
#include "tests/script/CompiledScriptFixture.h"

namespace {

// These declarations are compiled ahead of every test source, and each extern func names a native
// that CreateMenuEngineNatives binds. Obj is the handle type the natives hand out and check. Tex
// has 25 fields: the file, names n1 to n6, and floats h1 to h6, s1 to s6 and l1 to l6.
// UpdateTexture logs any record that is not 25 values.
const char* const kDeclarations = R"(
class Obj;
extern func Obj LoadMaterialKit(szx file);
extern func i32x DeleteKit(Obj kit);
extern func i32x LoadKit(Obj kit);
extern func i32x ReleaseKit(Obj kit);
extern func Obj FindMaterial(Obj kit, szx name);
extern func Obj GetTexture(Obj kit, i32x index);
extern func i32x GetNumArea(Obj m);
class Tex {
  var szx file; var szx n1; var szx n2; var szx n3; var szx n4; var szx n5; var szx n6;
  var f32x h1; var f32x h2; var f32x h3; var f32x h4; var f32x h5; var f32x h6;
  var f32x s1; var f32x s2; var f32x s3; var f32x s4; var f32x s5; var f32x s6;
  var f32x l1; var f32x l2; var f32x l3; var f32x l4; var f32x l5; var f32x l6;
};
extern func void UpdateTexture(Obj t, Tex values);
extern func Obj NewSpriteGraph(Obj m);
extern func Obj NewSprite3D(Obj mesh);
extern func i32x GraphAddData(Obj g, f32x x, f32x y);
extern func i32x GraphClearData(Obj g);
extern func i32x GraphSetRange(Obj g, f32x x0, f32x y0, f32x x1, f32x y1);
extern func i32x GraphSetWidth(Obj g, f32x w);
extern func i32x SetMesh(Obj s, Obj m);
extern func Obj GetMesh(Obj s);
extern func i32x MoveXY(Obj s, f32x dx, f32x dy);
extern func i32x MoveZ(Obj s, f32x dz);
extern func f32x GetZ(Obj s);
extern func i32x ScaleZ(Obj s, f32x z);
extern func f32x GetZScale(Obj s);
extern func Obj NewSpriteViewport(Obj list);
extern func i32x SetSceneDL(Obj v, Obj list);
extern func Obj GetSceneDL(Obj v);
extern func Obj LoadMeshKit(szx file);
extern func Obj FindMesh(Obj kit, szx name);
extern func i32x GetNumMeshes(Obj kit);
extern func Obj GetMeshIndex(Obj kit, i32x i);
extern func szx GetMeshName(Obj m);
extern func i32x GetMeshNumLod(Obj m);
extern func i32x SetMeshLod(Obj m, i32x level);
extern func f32x GetMeshWidth(Obj m);
extern func f32x GetMeshHeight(Obj m);
extern func f32x GetMeshDepth(Obj m);
extern func i32x SetMapSize(Obj m, f32x w, f32x h);
extern func f32x GetAreaWidthPix(Obj m, i32x code);
extern func f32x GetAreaHeight(Obj m, i32x code);
extern func Obj NewSprite2D(Obj m);
extern func Obj NewSprite2DUT(Obj m);
extern func i32x SetArea(Obj s, i32x a);
extern func i32x GetArea(Obj s);
extern func i32x SetText(Obj s, szx t);
extern func szx GetText(Obj s);
extern func i32x SetZBufferMode(Obj s, i32x rw, i32x cmp);
extern func i32x GetZBufferRWMode(Obj s);
extern func i32x GetZBufferCompare(Obj s);
extern func i32x SetZBufferValue(Obj s, f32x z);
extern func f32x GetZBufferValue(Obj s);
extern func i32x SetBlendingMode(Obj s, i32x mode);
extern func f32x PrecalcTextWidth(Obj s, szx t);
extern func f32x PrecalcMaxTextWidth(Obj s, szx t);
extern func f32x PrecalcTextHeight(Obj s, szx t);
extern func i32x GetViewportWidth();
extern func i32x GetViewportHeight();
extern func i32x SetDefaultShadingMode(i32x c, i32x a);
extern func i32x GetDefaultColorShadingMode();
extern func i32x GetDefaultAlphaShadingMode();
extern func i32x SetDefaultBlendingMode(i32x m);
extern func i32x GetDefaultBlendingMode();
extern func i32x IsVideoEnded();
extern func i32x SetMouseMaterial(Obj m);
extern func i32x InitVideo(Obj m, szx file);
extern func i32x SetMaterial(Obj s, Obj m);
)";

// A level of one module drawing one triangle, within the given box.
LevelSpec OneTriangleLevel(Vector3 boxMin, Vector3 boxMax) {
  // The three vertices of Triangle(0) form one item, which is the module's single frame; one frame
  // vector matches that frame, and material 0 is the scene's first material.
  ModuleSpec module;
  ItemGeometry item;
  for (const Vector3& p : Triangle(0.0f).positions) item.positions.push_back(p);
  module.frames.push_back({item});
  module.materials = {0};
  LevelSpec level;
  level.boxMin = boxMin;
  level.boxMax = boxMax;
  level.frameVectors.assign(1, Vector3());
  level.modules = {module};
  return level;
}

// Keeps what the last texture load was asked for.
class LoadCapturingGraphic : public RecordingGraphic {
public:
  // Builds one line per load: the first nameList entry or "(none)", then for each layer its name
  // or "(null)" followed by its colourize values cut to integers. The base class is still called,
  // so the call is recorded as usual.
  void DeviceLoadTexture(TextureDesc& texture) override {
    loads.push_back(texture.nameList != nullptr ? texture.nameList[0] : "(none)");
    for (int k = 0; k < kTextureLayerCount; ++k) {
      loads.back() += std::string(" ") + (texture.names[k] != nullptr ? texture.names[k] : "(null)");
      for (float v : texture.colourize[k]) loads.back() += " " + std::to_string(static_cast<int>(v));
    }
    RecordingGraphic::DeviceLoadTexture(texture);
  }
  std::vector<std::string> loads;
};

// Each test gets a fresh engine with 8 kit slots and 64 sprite slots on an 800 x 600 viewport. It
// also gets a scratch directory holding menu.msh, a sheet scene where "font" has four quarter
// areas on font.tga and "icons" has one area covering icons.tga.
class MenuNativesTest : public CompiledScriptFixture {
protected:
  void SetUp() override {
    CompiledScriptFixture::SetUp();
    // Made after the fixture chose managed blocks, so that its block frees
    // in the mode it allocated in. On the system heap (the delivered
    // setting) AddressSanitizer sees every kit, material and mesh the engine
    // frees.
    if (engineOnSystemHeap_) MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
    engine_ = std::make_unique<MenuEngine>();
    ViewportDesc viewport;
    viewport.width = 800;
    viewport.height = 600;
    ASSERT_TRUE(engine_->Init(&renderer_, viewport, 8, 64, 32, 10.0f, 3000.0f, 1));
    // font.tga for material "font" with four quarter areas, icons.tga for "icons".
    WriteWholeFile(dir_ / "font.tga", TgaBytes(4, 4));
    WriteWholeFile(dir_ / "icons.tga", TgaBytes(2, 2));
    WriteWholeFile(dir_ / "menu.msh", WriteSheetScene({dir_ / "font.tga", dir_ / "icons.tga"},
                                                      {{"font", QuarterUvs(), 0},
                                                       {"icons", {{0.0f, 0.0f}, {1.0f, 1.0f}}, 1}}));
  }
  // Natives and program are freed while the engine they were bound to still exists. The block mode
  // goes back to managed only after the engine is gone, so later tests start managed.
  void TearDown() override {
    delete natives_;
    delete program_;
    program_ = nullptr;
    engine_.reset();
    MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
    CompiledScriptFixture::TearDown();
  }

  // Compiles the declarations and source with the kit file's name as the
  // constant KIT, loads the program and binds the natives.
  bool Start(const std::string& source) {
    if (!Compile(kDeclarations, source, "menu")) return false;
    // The natives are bound to this engine and program; TearDown deletes them.
    natives_ = CreateMenuEngineNatives(*engine_, *program_);
    return true;
  }

  // Runs an exported entry with the kit file's name; returns what it printed.
  std::string Run(const char* entry, const std::string& file = "") {
    ScriptValue arg;
    arg.SetString(file.c_str());
    // The one string argument is the file name, and it is cleared once the run is over. Each
    // printed value is followed by a space, so a single printed 1 reads "1 ".
    std::vector<std::string> printed = RunPrinted(entry, 1, &arg);
    arg.Clear();
    return Joined(printed);
  }

  // Writes horse.msh: a mesh kit with one animation "horse" of one triangle
  // in the box (-1, -1, -1) to (1, 1, 1).
  void WriteHorseKit() {
    SceneSpec spec;
    spec.textures = {dir_ / "skin.tga"};
    spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
    spec.animations = {AnimationSpec{"horse", 1.0f, {OneTriangleLevel(Vector3(-1, -1, -1), Vector3(1, 1, 1))}, {}}};
    WriteWholeFile(dir_ / "skin.tga", TgaBytes(2, 2));
    WriteWholeFile(dir_ / "horse.msh", WriteScene(spec));
  }

  // SetUp reads this flag; the system-heap fixture sets it before calling the base SetUp.
  bool engineOnSystemHeap_ = false;
  LoadCapturingGraphic renderer_;
  std::unique_ptr<MenuEngine> engine_;
  ScratchDir dir_;
  MenuEngineNatives* natives_ = nullptr;
};

}  // namespace

TEST_F(MenuNativesTest, AScriptLoadsAKitAndSetsUpASprite) {
  ASSERT_TRUE(Start(R"(
var Obj kit; var Obj font; var Obj s;
export func void Main(szx file) {
  kit = LoadMaterialKit(file);
  font = FindMaterial(kit, "font");
  FOO GetNumArea(font);
  FOO GetNumArea(FindMaterial(kit, "icons"));
  SetMapSize(font, 256.0, 128.0);
  FOO GetAreaWidthPix(font, 3) == 128.0;
  FOO GetAreaHeight(font, 259) == 64.0;
  s = NewSprite2D(font);
  SetArea(s, 2);
  FOO GetArea(s);
  SetZBufferMode(s, 2, 5);
  FOO GetZBufferRWMode(s);
  FOO GetZBufferCompare(s);
  SetZBufferValue(s, 0.5);
  FOO GetZBufferValue(s) == 0.5;
  FOO GetText(s) == "";
  SetText(s, "ab");
  FOO GetText(s);
  FOO PrecalcTextWidth(s, "ab\ncd") == 256.0;
  FOO PrecalcTextWidth(s, "ab\n") == 0.0;
  FOO PrecalcMaxTextWidth(s, "a\nbcd") == 512.0;
  FOO PrecalcTextHeight(s, "a\n\nb") == 192.0;
  FOO FindMaterial(kit, "Font") == 0;
  FOO GetViewportWidth();
  FOO GetViewportHeight();
}
)")) << report_;
  // Seventeen values are printed, one per FOO line, and each comparison prints 1 when true. At map
  // size 256 x 128 a quarter area is 128 wide and 64 high, so "a\n\nb" spans three lines: 3 × 64 =
  // 192. "ab\n" ends on an empty line, so its width is 0.
  EXPECT_EQ(Run("Main", dir_ / "menu.msh"), "4 1 1 1 2 2 5 1 1 ab 1 1 1 1 1 800 600 ") << log_;

  // The script's kit and sprite are the ones in the engine's pools.
  ASSERT_EQ(engine_->KitCount(), 1);
  // The first kit and the first sprite made both land in slot 0 of their pools.
  auto* kit = dynamic_cast<MaterialKit*>(engine_->KitAt(0));
  ASSERT_NE(kit, nullptr);
  ASSERT_EQ(engine_->SpriteCount(), 1);
  auto* sprite = dynamic_cast<Sprite2D*>(engine_->SpriteAt(0));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetMaterial(), kit->FindMaterial("font"));
  EXPECT_EQ(sprite->GetZBufferRWMode(), 2);
  EXPECT_EQ(sprite->GetZBufferCompare(), 5);
  EXPECT_STREQ(sprite->GetText(), "ab");

  // The next frame rebuilds the sprite; drawing it sends its quads.
  engine_->Update();
  renderer_.ClearCalls();
  renderer_.Command(GC_Call, sprite->DisplayList());
  bool drew = false;
  for (const std::string& line : renderer_.Calls()) drew = drew || line.find("Draw") != std::string::npos;
  EXPECT_TRUE(drew);
}

TEST_F(MenuNativesTest, EngineDefaultsAndVideo) {
  ASSERT_TRUE(Start(R"(
export func void Main(szx file) {
  FOO GetDefaultColorShadingMode();
  FOO GetDefaultAlphaShadingMode();
  FOO GetDefaultBlendingMode();
  SetDefaultShadingMode(3, 5);
  SetDefaultBlendingMode(8);
  FOO GetDefaultColorShadingMode();
  FOO GetDefaultAlphaShadingMode();
  FOO GetDefaultBlendingMode();
  FOO IsVideoEnded();
}
)")) << report_;
  // The first three values, 17, 17 and 4, are the engine's start values, and the next three echo
  // the sets. IsVideoEnded gives 1 when no video was started.
  EXPECT_EQ(Run("Main"), "17 17 4 3 5 8 1 ") << log_;
  EXPECT_EQ(engine_->DefaultColourShadingMode(), 3u);
  // The natives write straight through to the engine.
  EXPECT_EQ(engine_->DefaultBlendingMode(), 8);
}

TEST_F(MenuNativesTest, BadHandlesGiveNeutralResults) {
  ASSERT_TRUE(Start(R"(
var Obj none;
export func void Main(szx file) {
  var Obj kit; var Obj font; var Obj s; var Obj tex;
  kit = LoadMaterialKit(file);
  font = FindMaterial(kit, "font");
  tex = GetTexture(kit, 0);
  s = NewSprite2DUT(font);
  SetArea(s, 1);
  // Null and wrong-kind objects.
  FOO GetNumArea(none);
  FOO GetNumArea(kit);
  FOO GetArea(font);
  FOO GetText(kit) == "";
  FOO NewSprite2D(kit) == 0;
  FOO FindMaterial(font, "font") == 0;
  FOO GetTexture(kit, 99) == 0;
  FOO GetNumArea(tex);
  // Only 2D sprites of the screen class keep a depth value.
  FOO GetZBufferValue(s) == 0.0;
  FOO GetArea(s);
  // A deleted kit takes its materials and textures with it.
  DeleteKit(kit);
  FOO GetNumArea(font);
  FOO FindMaterial(kit, "font") == 0;
  LoadKit(kit);
  ReleaseKit(kit);
  // A file that cannot be read still gives a kit, one without materials.
  kit = LoadMaterialKit("no such kit");
  FOO FindMaterial(kit, "font") == 0;
}
)")) << report_;
  // Thirteen values are printed. Null, kit and texture handles give 0 areas, and GetArea on a
  // material gives 0. Every failed lookup or creation returns the null handle, so each == 0 test
  // prints 1. The UT sprite reports no depth but keeps area 1. After DeleteKit the material handle
  // gives 0 areas and the dead kit finds nothing.
  EXPECT_EQ(Run("Main", dir_ / "menu.msh"), "0 0 0 1 1 1 1 0 1 1 0 1 1 ") << log_;
  EXPECT_NE(log_.find("is not a kit"), std::string::npos);
  EXPECT_NE(log_.find("is not a material"), std::string::npos);
  // The deleted kit is gone and the kit from the unreadable file stays.
  EXPECT_EQ(engine_->KitCount(), 1);
  // The sprite's and the new kit's handles are left; no sprite was made
  // from the kit.
  EXPECT_EQ(engine_->SpriteCount(), 1);
  EXPECT_EQ(natives_->LiveHandles(), 2);
}

TEST_F(MenuNativesTest, MeshKitsThroughTheNatives) {
  SceneSpec spec;
  spec.textures = {dir_ / "skin.tga"};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  const Vector3 lo(-1, -2, -3), hi(3, 2, 1);
  spec.animations = {AnimationSpec{"horse", 1.0f,
                                   {OneTriangleLevel(lo, hi), OneTriangleLevel(lo, hi),
                                    OneTriangleLevel(lo, hi)},
                                   {}},
                     AnimationSpec{"cart", 1.0f, {OneTriangleLevel(lo, hi)}, {}}};
  WriteWholeFile(dir_ / "skin.tga", TgaBytes(2, 2));
  WriteWholeFile(dir_ / "horse.msh", WriteScene(spec));
  ASSERT_TRUE(Start(R"(
var Obj kit; var Obj m;
export func void Main(szx file) {
  kit = LoadMeshKit(file);
  FOO GetNumMeshes(kit);
  m = FindMesh(kit, "horse");
  FOO GetMeshName(m);
  FOO GetMeshName(GetMeshIndex(kit, 1));
  FOO GetMeshNumLod(m);
  FOO GetMeshWidth(m);
  FOO GetMeshHeight(m);
  FOO GetMeshDepth(m);
  SetMeshLod(m, 99);
  FOO FindMesh(kit, "Horse") == 0;
  FOO GetMeshIndex(kit, 2) == 0;
  FOO GetMeshName(kit) == "";
  LoadKit(kit);
  LoadKit(kit);
  ReleaseKit(kit);
}
export func void Lower(szx file) { SetMeshLod(m, -1); ReleaseKit(kit); }
)")) << report_;
  // Width, height and depth come from the box (-1, -2, -3) to (3, 2, 1), which is 4 on each axis;
  // floats print with six decimals. The three 1s are the case-sensitive miss on "Horse", index 2
  // past the two meshes, and the empty name from a kit handle.
  EXPECT_EQ(Run("Main", dir_ / "horse.msh"), "2 horse cart 3 4.000000 4.000000 4.000000 1 1 1 ") << log_;
  auto* kit = dynamic_cast<MeshKit*>(engine_->KitAt(0));
  ASSERT_NE(kit, nullptr);
  MeshInstance* horse = kit->FindMesh("horse");
  // SetMeshLod keeps 99 as asked, but only levels 0 to 2 exist, so level 2 is drawn.
  EXPECT_EQ(horse->Level(), 99);
  EXPECT_EQ(horse->DrawnLevel(), 2);
  // Two loads and one release leave the kit on the device.
  EXPECT_EQ(kit->UseCount(), 1);
  // The calls are cleared so that anything recorded next comes from Lower.
  renderer_.ClearCalls();
  Run("Lower");
  // Level -1 is drawn as 0, and the release brings the use count from 1 to 0.
  EXPECT_EQ(horse->DrawnLevel(), 0);
  EXPECT_EQ(kit->UseCount(), 0);
  // The last release runs the kit's release chain.
  EXPECT_FALSE(renderer_.Calls().empty());
}

TEST_F(MenuNativesTest, UpdateTextureLoadsTheNamedPictureWithItsColours) {
  WriteWholeFile(dir_ / "coat.tga", TgaBytes(2, 2));
  ASSERT_TRUE(Start(R"(
var Tex none;
export func void Main(szx file) {
  var Obj kit; var Tex t;
  kit = LoadMaterialKit(file);
  t = new Tex;
  t.file = ")" + dir_ / "coat.tga" + R"("; t.n1 = "a"; t.n3 = "c";
  t.h1 = 10.0; t.h2 = 20.0; t.s1 = 2.0; t.l1 = 3.0; t.l6 = 7.0;
  UpdateTexture(GetTexture(kit, 1), t);
  UpdateTexture(kit, t);
  UpdateTexture(GetTexture(kit, 0), none);
}
)")) << report_;
  Run("Main", dir_ / "menu.msh");
  ASSERT_EQ(renderer_.loads.size(), 1u) << log_;
  // This is the one load; the other two calls loaded nothing. Layer 1 is "a" with h1 10, s1 2 and
  // l1 3. Layer 2 has an empty name and h2 20, layer 3 is "c", and layer 6 ends with l6 7.
  EXPECT_EQ(renderer_.loads[0], dir_ / "coat.tga" + " a 10 2 3  20 0 0 c 0 0 0  0 0 0  0 0 0  0 0 7");
  EXPECT_NE(log_.find("is not a texture"), std::string::npos) << log_;
  EXPECT_NE(log_.find("not a record of 25 values"), std::string::npos) << log_;
  // The record keeps the colours but not the call's names.
  TextureDesc* texture = engine_->KitAt(0)->Scene()->Materials()->Texture(1);
  // colourize[5][2] is layer 6's third value, l6.
  EXPECT_EQ(texture->colourize[5][2], 7.0f);
  EXPECT_NE(texture->nameList, nullptr);
  EXPECT_STRNE(texture->nameList[0], "coat.tga");
}

TEST_F(MenuNativesTest, GraphsAndMeshSpritesThroughTheNatives) {
  WriteHorseKit();
  ASSERT_TRUE(Start(R"(
var Obj nothing;
export func void Main(szx file) {
  var Obj kit; var Obj meshes; var Obj g; var Obj s; var Obj bare;
  kit = LoadMaterialKit(file);
  meshes = LoadMeshKit(")" + dir_ / "horse.msh" + R"(");
  g = NewSpriteGraph(FindMaterial(kit, "icons"));
  GraphAddData(g, 1.0, 2.0);
  GraphAddData(g, 3.0, 4.0);
  GraphSetRange(g, 0.0, 1.0, 10.0, 5.0);
  GraphSetWidth(g, 2.5);
  s = NewSprite3D(FindMesh(meshes, "horse"));
  MoveZ(s, 4.0);
  FOO GetZ(s);
  ScaleZ(s, 2.0);
  FOO GetZScale(s);
  MoveXY(s, 1.0, 3.0);
  FOO GetMesh(s) == FindMesh(meshes, "horse");
  bare = NewSprite3D(nothing);
  FOO GetMesh(bare) == 0;
  SetMesh(bare, FindMesh(meshes, "horse"));
  // Natives of one class on a sprite of the other do nothing.
  GraphAddData(s, 7.0, 7.0);
  MoveZ(g, 1.0);
  FOO GetZ(g);
  FOO NewSprite3D(kit) == 0;
}
)")) << report_;
  // GetZ and GetZScale print as floats. The 1s are the mesh match, the bare sprite's null mesh and
  // the refused kit. The graph reports depth 0 because it ignored MoveZ.
  EXPECT_EQ(Run("Main", dir_ / "menu.msh"), "4.000000 2.000000 1 1 0.000000 1 ") << log_;
  // Slots follow creation order: graph 0, horse sprite 1, bare sprite 2.
  ASSERT_EQ(engine_->SpriteCount(), 3);
  auto* graph = dynamic_cast<SpriteGraph*>(engine_->SpriteAt(0));
  auto* sprite = dynamic_cast<Sprite3D*>(engine_->SpriteAt(1));
  auto* bare = dynamic_cast<Sprite3D*>(engine_->SpriteAt(2));
  ASSERT_TRUE(graph != nullptr && sprite != nullptr && bare != nullptr);
  // There are two points, not three, because GraphAddData on the 3D sprite did nothing.
  EXPECT_EQ(graph->PointCount(), 2);
  EXPECT_FLOAT_EQ(graph->LineWidth(), 2.5f);
  EXPECT_FLOAT_EQ(graph->Range()[0], 0.0f);
  EXPECT_FLOAT_EQ(graph->Range()[1], 1.0f);
  EXPECT_FLOAT_EQ(graph->Range()[2], 10.0f);
  EXPECT_FLOAT_EQ(graph->Range()[3], 5.0f);
  MeshInstance* horse = dynamic_cast<MeshKit*>(engine_->KitAt(1))->FindMesh("horse");
  EXPECT_EQ(sprite->GetMesh(), horse);
  // SetMesh later gave the bare sprite the same mesh instance.
  EXPECT_EQ(bare->GetMesh(), horse);
  // x moves right, y down the screen, z as given.
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][0], 1.0f);
  // MoveXY(1, 3) stores y as -3.
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][1], -3.0f);
  EXPECT_FLOAT_EQ(sprite->GetZ(), 4.0f);
  EXPECT_FLOAT_EQ(sprite->GetZScale(), 2.0f);
}

TEST_F(MenuNativesTest, ViewportsShareTheDisplayListsTheyShow) {
  ASSERT_TRUE(Start(R"(
var Obj a; var Obj b; var Obj list; var Obj nothing;
export func void First(szx file) {
  a = NewSpriteViewport(nothing);
  FOO GetSceneDL(a) == 0;
}
export func void Second(szx file) {
  list = GetSceneDL(a);
  FOO list == 0;
  b = NewSpriteViewport(list);
  FOO GetSceneDL(b) == list;
  FOO GetSceneDL(list) == 0;
}
export func void Third(szx file) {
  SetSceneDL(b, list);
  FOO GetSceneDL(b) == 0;
  FOO NewSpriteViewport(list) == 0;
}
)")) << report_;
  // A viewport made with a null list has no list.
  EXPECT_EQ(Run("First"), "1 ") << log_;
  auto* a = dynamic_cast<SpriteViewport*>(engine_->SpriteAt(0));
  ASSERT_NE(a, nullptr);
  // A scene's list, as the race view would hand it over.
  GraphicCommand scene{GC_SetFillMode, nullptr, nullptr};
  a->SetSceneDL(&scene);
  // list == 0 prints 0 because a's list now yields a handle. b shows the same pointer. A list
  // handle is not a viewport, so GetSceneDL on it gives the null handle.
  EXPECT_EQ(Run("Second"), "0 1 1 ") << log_;
  auto* b = dynamic_cast<SpriteViewport*>(engine_->SpriteAt(1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetSceneDL(), &scene);
  // The list's handle lives as long as the viewport it was read from.
  engine_->DeleteSprite(a);
  // SetSceneDL with the dead handle is refused and logged, so b keeps its list but no longer
  // compares equal to the dead handle. NewSpriteViewport refuses the dead handle as well.
  EXPECT_EQ(Run("Third"), "0 1 ") << log_;
  EXPECT_EQ(b->GetSceneDL(), &scene);
  EXPECT_NE(log_.find("SetSceneDL: the display list"), std::string::npos) << log_;
  // Only b remains.
  EXPECT_EQ(engine_->SpriteCount(), 1);
}

namespace {

struct MenuNativesOnSystemHeapTest : MenuNativesTest {
  void SetUp() override {
    // The flag is set before the base SetUp, which then switches the block mode to the system
    // heap.
    engineOnSystemHeap_ = true;
    MenuNativesTest::SetUp();
  }
  // One frame: the engine rebuilds what changed, then every sprite's display
  // list runs, then the frame ends (the renderer draws the cursor).
  void DrawFrame() {
    // Update runs first so every list is current before it is run; empty slots are skipped, and
    // GC_EndFrame closes the frame.
    engine_->Update();
    for (int32_t slot = 0; slot < engine_->SpriteCapacity(); ++slot)
      if (DisplayObject* sprite = engine_->SpriteAt(slot)) renderer_.Command(GC_Call, sprite->DisplayList());
    renderer_.Command(GC_EndFrame);
  }
};

}  // namespace

// A script deletes kits whose materials and meshes live sprites, the cursor
// and the video still show. The sprites forget them and draw nothing of
// them, frame after frame; nothing reads the freed kits (AddressSanitizer
// watches every block of the engine here).
TEST_F(MenuNativesOnSystemHeapTest, DeletingAKitUnderLiveSpritesLeavesNothingPointingIntoIt) {
  WriteHorseKit();
  ASSERT_TRUE(Start(R"(
var Obj kit; var Obj meshes; var Obj text; var Obj ut; var Obj g; var Obj s3;
export func void Make(szx file) {
  kit = LoadMaterialKit(file);
  meshes = LoadMeshKit(")" + dir_ / "horse.msh" + R"(");
  LoadKit(kit);
  LoadKit(meshes);
  text = NewSprite2D(FindMaterial(kit, "font"));
  SetText(text, "ab\ncd");
  ut = NewSprite2DUT(FindMaterial(kit, "font"));
  SetArea(ut, 1);
  g = NewSpriteGraph(FindMaterial(kit, "icons"));
  s3 = NewSprite3D(FindMesh(meshes, "horse"));
  SetMouseMaterial(FindMaterial(kit, "font"));
  InitVideo(FindMaterial(kit, "icons"), "intro.avi");
  FOO PrecalcTextWidth(text, "ab") > 0.0;
}
export func void Drop(szx file) {
  DeleteKit(kit);
  DeleteKit(meshes);
  FOO PrecalcTextWidth(text, "ab") == 0.0;
  FOO PrecalcTextHeight(text, "ab") == 0.0;
  FOO GetMesh(s3) == 0;
  SetText(text, "abc");
  SetArea(ut, 2);
}
export func void Again(szx file) {
  kit = LoadMaterialKit(file);
  SetMaterial(text, FindMaterial(kit, "font"));
  FOO PrecalcTextWidth(text, "ab") > 0.0;
}
)")) << report_;
  // Make prints one value: the text width of "ab" with the font material is above 0. The four
  // sprites are the text, UT, graph and 3D horse.
  EXPECT_EQ(Run("Make", dir_ / "menu.msh"), "1 ") << log_;
  ASSERT_EQ(engine_->SpriteCount(), 4);
  DrawFrame();
  // After one frame, the video and the cursor hold textures taken from the kit's materials.
  EXPECT_NE(engine_->VideoRecord()->texture, nullptr);
  EXPECT_NE(renderer_.CursorMaterial().stages[0].texture, nullptr);

  // After the deletes the text sprite measures 0 in width and height, and the 3D sprite has no
  // mesh. SetText and SetArea still work on sprites without a material.
  EXPECT_EQ(Run("Drop"), "1 1 1 ") << log_;
  EXPECT_EQ(engine_->KitCount(), 0);
  // Several frames are drawn, so no rebuild after the delete may read the freed kits.
  for (int frame = 0; frame < 3; ++frame) DrawFrame();
  // Every 2D sprite stopped applying the kit's material; the 3D sprite calls
  // no mesh.
  for (int32_t slot = 0; slot < 3; ++slot) {
    auto* sprite = dynamic_cast<Sprite2DBase*>(engine_->SpriteAt(slot));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetMaterial(), nullptr) << slot;
    EXPECT_EQ(sprite->DisplayList()->op, 0) << slot;
    EXPECT_EQ(sprite->MaterialRecord().stages[0].texture, nullptr) << slot;
  }
  auto* s3 = dynamic_cast<Sprite3D*>(engine_->SpriteAt(3));
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3->GetMesh(), nullptr);
  // Record 2 of the 3D sprite's list is empty as well.
  EXPECT_EQ(s3->DisplayRecord(2)->op, 0);
  // The cursor draws with a blank record; the video was closed.
  EXPECT_EQ(renderer_.CursorMaterial().stages[0].texture, nullptr);
  EXPECT_EQ(engine_->VideoRecord()->texture, nullptr);

  // A material of a new kit shows again.
  EXPECT_EQ(Run("Again", dir_ / "menu.msh"), "1 ") << log_;
  DrawFrame();
  auto* text = dynamic_cast<Sprite2D*>(engine_->SpriteAt(0));
  ASSERT_NE(text, nullptr);
  // The list starts with a material command again, and the text set while the sprite had no
  // material is kept.
  EXPECT_EQ(text->DisplayList()->op, GC_SetMaterial);
  EXPECT_STREQ(text->GetText(), "abc");
}
